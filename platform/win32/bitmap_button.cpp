/*
 * Gives CBitmapButton its Windows side. AutoLoad reads the button's caption, loads bitmaps named
 * by that caption plus U, D, F and X, sizes the button to the U bitmap and stores the object in a
 * window property. DrawBitmapButton is called from the dialog's WM_DRAWITEM, finds the object
 * through that property and copies in the bitmap for the item's state. Each CBitmap owns its GDI
 * handle and deletes it on reload or destruction.
 */
#include "platform/bitmap_button.h"

#include <string>

#include "platform/resource_module.h"
#include "platform/win32/bitmap_button_draw.h"
#include "platform/win32/utf16.h"

namespace {

// Where a button keeps the object that draws it.
constexpr const wchar_t* kButtonProperty = L"OvixBitmapButton";

// The old handle is deleted first because LoadBitmapA refuses to load over one. A missing bitmap
// leaves m_hObject null.
void Reload(CBitmap& bitmap, const std::string& name) {
    if (bitmap.m_hObject != nullptr) DeleteObject(bitmap.m_hObject);
    bitmap.m_hObject = nullptr;
    bitmap.LoadBitmapA(name.c_str());
}

}  // namespace

CBitmap::~CBitmap() {
    if (m_hObject != nullptr) DeleteObject(m_hObject);
}

BOOL CBitmap::LoadBitmapA(LPCSTR lpszResourceName) {
    if (m_hObject != nullptr || lpszResourceName == nullptr) return FALSE;
    // The bitmaps at twice the size are the Linux build's; the system scales these.
    m_hObject = ::LoadBitmapW(AfxGetResourceHandle(), Utf16(lpszResourceName).c_str());
    return m_hObject != nullptr;
}

BOOL CBitmapButton::AutoLoad(UINT nID, CWnd* pParent) {
    HWND button = pParent != nullptr ? GetDlgItem(pParent->m_hWnd, static_cast<int>(nID)) : nullptr;
    if (button == nullptr) return FALSE;
    m_hWnd = button;

    // One extra character leaves room for the terminating zero that GetWindowTextW writes, and the
    // resize then cuts the string to the count it returns.
    std::wstring caption(static_cast<std::size_t>(GetWindowTextLengthW(button)) + 1, L'\0');
    caption.resize(static_cast<std::size_t>(GetWindowTextW(button, caption.data(), static_cast<int>(caption.size()))));
    const std::string name = Utf8(caption);
    // A caption of "COPY" loads "COPYU", "COPYD", "COPYF" and "COPYX".
    Reload(m_bitmap, name + "U");
    Reload(m_bitmapSel, name + "D");
    Reload(m_bitmapFocus, name + "F");
    Reload(m_bitmapDisabled, name + "X");
    // Only the up bitmap is required. m_hWnd is already set by this point.
    if (m_bitmap.m_hObject == nullptr) return FALSE;

    BITMAP size{};
    GetObjectW(m_bitmap.m_hObject, sizeof size, &size);
    SetWindowPos(button, nullptr, 0, 0, size.bmWidth, size.bmHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The property holds a raw pointer to this object, which DrawBitmapButton reads on every
    // paint.
    SetPropW(button, kButtonProperty, this);
    InvalidateRect(button, nullptr, TRUE);
    return TRUE;
}

bool DrawBitmapButton(const DRAWITEMSTRUCT* item) {
    if (item == nullptr || item->CtlType != ODT_BUTTON) return false;
    const auto* button = static_cast<const CBitmapButton*>(GetPropW(item->hwndItem, kButtonProperty));
    // A button that did not go through AutoLoad has no property, so the dialog gets FALSE for it.
    if (button == nullptr) return false;
    // Pressed, else focused, else disabled, else up; a state without its own bitmap shows up.
    HBITMAP bitmap = button->m_bitmap.m_hObject;
    // A button that is both pressed and focused shows D.
    if ((item->itemState & ODS_SELECTED) && button->m_bitmapSel.m_hObject) {
        bitmap = button->m_bitmapSel.m_hObject;
    } else if ((item->itemState & ODS_FOCUS) && button->m_bitmapFocus.m_hObject) {
        bitmap = button->m_bitmapFocus.m_hObject;
    } else if ((item->itemState & ODS_DISABLED) && button->m_bitmapDisabled.m_hObject) {
        bitmap = button->m_bitmapDisabled.m_hObject;
    }
    HDC memory = CreateCompatibleDC(item->hDC);
    HGDIOBJ old = SelectObject(memory, bitmap);
    const RECT& r = item->rcItem;
    // Copies 1:1 from the bitmap's top-left into the item rectangle without stretching.
    BitBlt(item->hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    return true;
}
