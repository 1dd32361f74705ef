/*
 * Loads bitmaps from the program's resources as pixmaps, with an optional drawing at twice the
 * size, and attaches a dialog's owner-drawn button to four state bitmaps named after its caption.
 * AutoLoad empties each of the button's bitmaps through Reload, because LoadBitmapA refuses a
 * bitmap that already holds one. The pixmaps then go to the button, and the button takes its size
 * from the up bitmap.
 */
#include "platform/bitmap_button.h"

#include <QPixmap>
#include <string>

#include "platform/owner_draw_button.h"
#include "platform/resource_module.h"
#include "platform/window_functions.h"

CBitmap::~CBitmap() {
    delete m_hObject;
    delete m_hObject2x;
}

BOOL CBitmap::LoadBitmapA(LPCSTR lpszResourceName) {
    // A loaded bitmap is never replaced here, so a second load returns FALSE.
    if (m_hObject != nullptr) return FALSE;
    const char* path = FindBitmapPath(AfxGetResourceHandle(), lpszResourceName);
    if (path == nullptr) return FALSE;
    QPixmap bitmap(QString::fromUtf8(path));
    if (bitmap.isNull()) return FALSE;
    m_hObject = new QPixmap(bitmap);
    if (const char* path2x = FindBitmap2xPath(AfxGetResourceHandle(), lpszResourceName)) {
        QPixmap doubled(QString::fromUtf8(path2x));
        // The double drawing is kept only at exactly twice each side: a 16x16 bitmap needs a 32x32
        // one, and ratio 2.0 makes Qt draw that at 16x16 logical pixels.
        if (doubled.size() == 2 * bitmap.size()) {
            doubled.setDevicePixelRatio(2.0);
            m_hObject2x = new QPixmap(doubled);
        }
    }
    return TRUE;
}

namespace {

// A state without a bitmap becomes a null pixmap.
QPixmap PixmapOf(HBITMAP bitmap) { return bitmap ? *bitmap : QPixmap(); }

void Reload(CBitmap& bitmap, const std::string& name) {
    delete bitmap.m_hObject;
    delete bitmap.m_hObject2x;
    bitmap.m_hObject = nullptr;
    bitmap.m_hObject2x = nullptr;
    bitmap.LoadBitmapA(name.c_str());
}

}  // namespace

BOOL CBitmapButton::AutoLoad(UINT nID, CWnd* pParent) {
    auto* button = qobject_cast<OwnerDrawButton*>(GetDlgItem(pParent ? pParent->m_hWnd : nullptr, static_cast<int>(nID)));
    if (button == nullptr) return FALSE;
    m_hWnd = button;

    const std::string caption = button->text().toLocal8Bit().toStdString();
    Reload(m_bitmap, caption + "U");
    Reload(m_bitmapSel, caption + "D");
    Reload(m_bitmapFocus, caption + "F");
    Reload(m_bitmapDisabled, caption + "X");
    // Only the up bitmap is required; the other three states may stay empty.
    if (m_bitmap.m_hObject == nullptr) return FALSE;

    button->SetStateBitmaps(
        {PixmapOf(m_bitmap.m_hObject), PixmapOf(m_bitmapSel.m_hObject), PixmapOf(m_bitmapFocus.m_hObject),
         PixmapOf(m_bitmapDisabled.m_hObject)},
        {PixmapOf(m_bitmap.m_hObject2x), PixmapOf(m_bitmapSel.m_hObject2x), PixmapOf(m_bitmapFocus.m_hObject2x),
         PixmapOf(m_bitmapDisabled.m_hObject2x)});
    // A 32x32 pixmap at ratio 2.0 gives a 16x16 button.
    button->resize(m_bitmap.m_hObject->size() / m_bitmap.m_hObject->devicePixelRatio());
    return TRUE;
}
