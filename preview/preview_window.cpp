#include "preview/preview_window.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QOpenGLContext>
#include <QSettings>
#include <QShortcut>
#include <QSizeGrip>
#include <QSurfaceFormat>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <QDialog>
#include <cmath>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "platform/caption_bar.h"
#include "platform/win_messages.h"
#include "platform/win_styles.h"
#include "platform/window_functions.h"
#include "preview/digits_setting.h"
#include "preview/navigation.h"
#include "preview/recent_scenes.h"
#include "preview/scene_trial.h"
#include "preview/window_place.h"
#include "preview/viewpoint_entries.h"
#include "preview/viewpoint_thumbnails.h"
#include "preview/tour_panel.h"
#include "camera/level_up.h"
#include "render/scene_renderer.h"
#include "res/resource.h"
#include "scene/edit/aim_file.h"
#include "scene/edit/edit_digits.h"
#include "scene/model/scene_model_load.h"

namespace {

const char kSettingsGroup[] = "preview";

// Its size and place go to ~/.config/ovix/ovix.conf (under XDG_CONFIG_HOME).

// Why a scene is not opened while another is read.
QString StillReadingLine(const QString& path) {
    return QStringLiteral("%1: not read: another scene is still being read").arg(QFileInfo(path).fileName());
}

}  // namespace

CPreviewView::CPreviewView(QWidget* parent) : QOpenGLWidget(parent) {
    // The window this view is composed into takes Qt's default format when it is made: it must
    // ask for 8 bits a colour. Left to choose, EGL takes its first config, 16-bit RGB565 under
    // Mesa's software renderer: a banded picture, and at an odd width rows that weston cannot
    // show, so the whole window stops updating.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    if (format.redBufferSize() < 8 || format.greenBufferSize() < 8 || format.blueBufferSize() < 8) {
        format.setRedBufferSize(8);
        format.setGreenBufferSize(8);
        format.setBlueBufferSize(8);
        QSurfaceFormat::setDefaultFormat(format);
    }
    // Coin draws with the fixed-function pipeline: a compatibility profile with a depth buffer.
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(24);
    setFormat(format);
    setMinimumSize(160, kLeastPicture);
    m_renderer = std::make_unique<CSceneRenderer>();
}

CPreviewView::~CPreviewView() {
    // A reading thread left behind still uses the renderer: it stays to the end of the process.
    if (m_abandoned) {
        (void)m_renderer.release();
        return;
    }
    // Coin's GL objects go with the context they were made in.
    makeCurrent();
    m_renderer.reset();
    doneCurrent();
}

void CPreviewView::SetCamera(const std::optional<CRenderCamera>& camera) {
    m_camera = camera;
    update();
}

bool CPreviewView::LoadScene(const QString& path, QString& message, const CCheckedFiles* checked) {
    if (m_reading) {
        message = StillReadingLine(path);
        return false;
    }
    // A scene at the bounds takes Coin seconds to read. It reads on a thread of its own while
    // the event loop goes on, so that the calculator keeps answering; until it is done nothing
    // here touches Coin: the picture is blank, and picks and the scene's box find nothing.
    m_reading = true;
    update();
    // Shared with the thread, which may outlive this call: the calculator's end does not wait.
    struct CRead {
        std::mutex mutex;
        QEventLoop* loop = nullptr;  // null once nobody waits
        bool done = false;
        bool loaded = false;
        std::string error;
        CCheckedFiles checked;
    };
    auto read = std::make_shared<CRead>();
    if (checked != nullptr) read->checked = *checked;
    QEventLoop loop;
    read->loop = &loop;
    std::thread reader([read, renderer = m_renderer.get(), file = path.toStdString(), useChecked = checked != nullptr] {
        std::string error;
        bool loaded = false;
        try {
            loaded = renderer->LoadFile(file, error, useChecked ? &read->checked : nullptr);
        } catch (const std::bad_alloc&) {
            renderer->UseReferenceScene();
            error = file + ": not read: out of memory";
        }
        const std::lock_guard<std::mutex> lock(read->mutex);
        read->done = true;
        read->loaded = loaded;
        read->error = std::move(error);
        if (read->loop != nullptr) QMetaObject::invokeMethod(read->loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // The wait ends when the calculator's window is done (its Exit) or the program quits: a
    // read that never ends (a FIFO Coin opened by a name the scene gave) must not keep it.
    std::vector<QMetaObject::Connection> ends;
    for (QWidget* up = parentWidget(); up != nullptr; up = up->parentWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(up)) ends.push_back(connect(dialog, &QDialog::finished, &loop, &QEventLoop::quit));
    }
    ends.push_back(connect(qApp, &QCoreApplication::aboutToQuit, &loop, &QEventLoop::quit));
    loop.exec();
    for (const QMetaObject::Connection& end : ends) disconnect(end);
    bool done = false;
    {
        const std::lock_guard<std::mutex> lock(read->mutex);
        read->loop = nullptr;
        done = read->done;
    }
    if (!done) {
        reader.detach();
        m_abandoned = true;
        message = QStringLiteral("%1: not read: the calculator ended first").arg(QFileInfo(path).fileName());
        return false;
    }
    reader.join();
    m_reading = false;
    message = QString::fromStdString(read->error);
    update();
    return read->loaded;
}

void CPreviewView::UseReferenceScene() {
    if (m_reading) return;
    m_renderer->UseReferenceScene();
    update();
}

std::optional<CVector3> CPreviewView::SceneCenter() const {
    return m_reading ? std::nullopt : m_renderer->SceneCenter();
}

std::optional<CVector3> CPreviewView::SceneHalfSize() const {
    return m_reading ? std::nullopt : m_renderer->SceneHalfSize();
}

std::optional<std::pair<CVector3, CVector3>> CPreviewView::SceneBox() const {
    return m_reading ? std::nullopt : m_renderer->SceneBox();
}

std::optional<CVector3> CPreviewView::PickPoint(const QPointF& at) {
    if (!m_camera || m_reading) return std::nullopt;
    // In the picture's own pixels, as paintGL draws it, at the centre of the one pointed at.
    const qreal ratio = devicePixelRatioF();
    const int width = std::max(1, static_cast<int>(this->width() * ratio + 0.5));
    const int height = std::max(1, static_cast<int>(this->height() * ratio + 0.5));
    // A pointer on a pixel's edge, as at a fractional scale, is not taken for the one before.
    const auto pixel = [ratio](qreal logical) { return std::floor(logical * ratio + 1e-6) + 0.5; };
    return m_renderer->Pick(*m_camera, width, height, pixel(at.x()), pixel(at.y()));
}

void CPreviewView::initializeGL() {}

void CPreviewView::paintGL() {
    const qreal ratio = devicePixelRatioF();
    const int width = std::max(1, static_cast<int>(this->width() * ratio + 0.5));
    const int height = std::max(1, static_cast<int>(this->height() * ratio + 0.5));
    if (!m_camera || m_reading) {
        glClearColor(0.12f, 0.13f, 0.15f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (m_reading) return;
    } else {
        m_renderer->Draw(*m_camera, width, height);
    }
    ++m_frames;
    QStringList lines;
    for (const std::string& line : m_renderer->TakeMessages()) lines << QString::fromStdString(line);
    if (!lines.isEmpty()) emit Messages(lines.join(QLatin1Char('\n')));
}

CPreviewWindow::CPreviewWindow(QWidget* calculator) : QWidget(calculator, Qt::Window) {
    setObjectName(QStringLiteral("ovixPreview"));
    setWindowTitle(QStringLiteral("Ovix Preview"));
    setAcceptDrops(true);

    m_open = new QPushButton(QStringLiteral("&Open Scene…"), this);
    m_open->setToolTip(QStringLiteral("Open a VRML97 or X3D scene (.wrl, .x3d, .x3dv, gzipped too); you can also drop one here"));
    m_recent = new CRecentScenes(this);
    m_reference = new QPushButton(QStringLiteral("&Reference Scene"), this);
    m_reference->setToolTip(QStringLiteral("Show the ground grid, the axes and the target and up markers"));
    m_sceneName = new QLabel(QStringLiteral("Reference scene"), this);
    // A long name is cut at the window's edge rather than widening it.
    m_sceneName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_viewpoints = new QComboBox(this);
    m_viewpoints->setObjectName(QStringLiteral("viewpoints"));
    m_viewpoints->setToolTip(QStringLiteral("The scene's Viewpoints: choosing one fills Position, Target and Up"));
    m_viewpoints->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_viewpoints->setMinimumContentsLength(12);
    m_thumbnails = new CViewpointThumbnails(m_viewpoints, this);
    m_digits = new CDigitsSetting(this);
    m_write = new QPushButton(QStringLiteral("&Write to Scene…"), this);
    m_write->setObjectName(QStringLiteral("writeToScene"));
    m_write->setToolTip(QStringLiteral("Aim the chosen Viewpoint in the file at Position, Target and Up"));
    m_tour = new CTourPanel(calculator, this);
    ListViewpoints({});
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("message"));
    // One line, always that high, and never asking for more width than the window has: a scene's
    // dozen messages must not squeeze the picture, a message that changes must not move the
    // buttons under the pointer, and a long path must not widen the window past the screen.
    // Every line is in its tooltip.
    m_message->setWordWrap(false);
    m_message->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_message->setFixedHeight(m_message->fontMetrics().height());
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_view = new CPreviewView(this);
    m_navigation = new CNavigation(m_view, calculator);
    m_view->setToolTip(QStringLiteral("What the camera of the calculator's last Update sees; F3 in the calculator "
                                      "brings this window back. ") +
                       CNavigation::Hint());
    m_viewAll = new QPushButton(QStringLiteral("View &All"), this);
    m_viewAll->setObjectName(QStringLiteral("viewAll"));
    m_viewAll->setToolTip(QStringLiteral("Frame the whole scene along the same view (Home)"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_open);
    buttons->addWidget(m_recent);
    buttons->addWidget(m_reference);
    buttons->addWidget(m_sceneName, 1);
    buttons->addWidget(m_viewAll);
    auto* sceneRow = new QHBoxLayout;
    sceneRow->addWidget(m_viewpoints, 1);
    sceneRow->addWidget(m_digits);
    sceneRow->addWidget(m_write);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_message, 1);
    bottom->addWidget(m_tour->ShowButton());
    // A corner to resize by, also where the window has no frame of the compositor's.
    bottom->addWidget(new QSizeGrip(this), 0, Qt::AlignBottom | Qt::AlignRight);
    auto* content = new QVBoxLayout;
    content->addLayout(buttons);
    content->addLayout(sceneRow);
    content->addWidget(m_view, 1);
    content->addWidget(m_tour);
    content->addLayout(bottom);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Where the compositor leaves frames to the windows and Qt draws none, the window draws
    // its own caption, as the dialogs do: moved by it, with minimize, maximize and close.
    if (DrawsOwnCaptions() && QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        auto* caption = new CaptionBar(
            this, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
            [this](UINT command) {
                if (command == SC_CLOSE) close();
                if (command == SC_MINIMIZE) showMinimized();
                if (command == SC_MAXIMIZE) isMaximized() ? showNormal() : showMaximized();
            },
            [](const QPoint&) {});
        caption->setFixedHeight(CaptionBar::HeightFor(this));
        layout->addWidget(caption);
    }
    // Nested layouts take their spacing from the outer one, which has none.
    const int margin = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    const int spacing = style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing);
    for (QBoxLayout* inner : {static_cast<QBoxLayout*>(buttons), static_cast<QBoxLayout*>(sceneRow), static_cast<QBoxLayout*>(bottom), static_cast<QBoxLayout*>(content)}) {
        inner->setSpacing(spacing >= 0 ? spacing : 6);
    }
    m_tourSpacing = spacing >= 0 ? spacing : 6;
    content->setContentsMargins(margin, margin, margin, margin / 2);
    layout->addLayout(content, 1);

    connect(m_open, &QPushButton::clicked, this, &CPreviewWindow::ChooseScene);
    connect(m_recent, &CRecentScenes::Chosen, this, &CPreviewWindow::OpenScene);
    connect(m_reference, &QPushButton::clicked, this, [this] {
        m_fieldOfView = kDefaultFieldOfView;
        m_orthoHeight.reset();
        m_view->UseReferenceScene();
        m_sceneName->setText(QStringLiteral("Reference scene"));
        ListViewpoints({});
        ShowMessage({});
    });
    // Index 0 is the prompt; the rest are the listing's entries in order.
    connect(m_viewpoints, &QComboBox::activated, this, [this](int index) {
        if (index > 0) ChooseViewpoint(index);
    });
    connect(m_write, &QPushButton::clicked, this, &CPreviewWindow::WriteToScene);
    connect(m_viewAll, &QPushButton::clicked, m_navigation, &CNavigation::ViewAll);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this), &QShortcut::activated, m_navigation, &CNavigation::Undo);
    for (const QKeySequence& redo : {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}) {
        connect(new QShortcut(redo, this), &QShortcut::activated, m_navigation, &CNavigation::Redo);
    }
    connect(m_view, &CPreviewView::Messages, this, [this](const QString& text) { ShowMessage(text); });
    connect(m_tour, &CTourPanel::Message, this, [this](const QString& text) { ShowMessage(text); });
    connect(m_tour, &CTourPanel::Playing, m_navigation, &CNavigation::HoldHistory);
    connect(m_tour->ShowButton(), &QToolButton::toggled, this, &CPreviewWindow::ShowTourPanel);
    connect(m_tour, &CTourPanel::SceneWritten, this, [this](const QString& text) {
        // The file as it now is, its picture and its list; the calculator's boxes stay.
        LoadScene(m_scenePath);
        ShowMessage(text);
    });

    QSettings settings(QStringLiteral("ovix"), QStringLiteral("ovix"));
    settings.beginGroup(kSettingsGroup);
    if (!restoreGeometry(settings.value("geometry").toByteArray())) {
        // First time: beside the calculator, on its right.
        resize(480, 400);
        // A Wayland compositor places windows itself and tells no client where they are: there
        // is nothing to be beside, and no reason to be narrower.
        const bool placed = !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
        if (placed && calculator != nullptr && calculator->screen() != nullptr) {
            // Not shown yet, so its frame is not known: the calculator's frame margins stand in.
            const QSize margins = calculator->frameGeometry().size() - calculator->geometry().size();
            const QRect frame = PlaceBeside(calculator->frameGeometry(), size() + margins,
                                            minimumSizeHint().width() + margins.width(), calculator->screen()->availableGeometry());
            resize(frame.size() - margins);
            move(frame.topLeft());
        }
    }
    // A size saved wider or taller than the screen (by an older version) is not kept.
    if (const QScreen* where = screen()) {
        const QSize room = where->availableGeometry().size();
        if (width() > room.width() || height() > room.height()) resize(size().boundedTo(room));
    }
}

CPreviewWindow::~CPreviewWindow() { SaveGeometry(); }

void CPreviewWindow::SetCamera(const std::string& position, const std::string& target, const std::string& up) {
    // Steering writes the boxes with the decimals the calculator's Update now writes them with,
    // and a coordinate that rounds to zero as 0: a frame just off the origin is no "-0".
    const int decimals = CalculatorDigits();
    const auto boxText = [decimals](const CVector3& v) {
        return SceneNumber(v.x, decimals) + ' ' + SceneNumber(v.y, decimals) + ' ' + SceneNumber(v.z, decimals);
    };
    m_navigation->SetBoxText(boxText, std::pow(10.0, -decimals));
    m_navigation->SetWorldUp(m_worldUp);
    m_navigation->Shown(position, target, up);
    m_tour->Shown(decimals, m_fieldOfView);
    CVector3 points[3];
    if (!points[0].Parse(position) || !points[1].Parse(target) || !points[2].Parse(up)) {
        m_view->SetCamera(std::nullopt);
        ShowMessage(QStringLiteral("Position, Target and Up each need three numbers."));
        return;
    }
    if (m_message->text().startsWith(QStringLiteral("Position, Target"))) ShowMessage({});
    CRenderCamera camera = MakeRenderCamera(points[0], points[1], points[2], m_fieldOfView);
    camera.orthoHeight = m_orthoHeight;
    m_view->SetCamera(camera);
}

bool CPreviewWindow::CalculatorShortNumbers() const {
    return !m_scenePath.isEmpty() && m_chosen > 0 && m_digits->IsAuto();
}

int CPreviewWindow::CalculatorDigits() const {
    if (m_scenePath.isEmpty()) return 2;
    const int automatic = m_chosen > 0 ? m_autoDigits[static_cast<std::size_t>(m_chosen - 1)] : m_sceneDigits;
    return m_digits->Decimals(automatic);
}

void CPreviewWindow::ReopenLastScene() {
    const QString last = m_recent->Last();
    if (!last.isEmpty()) OpenScene(last);
}

void CPreviewWindow::OpenScene(const QString& path) {
    if (m_view->Reading()) {
        ShowMessage(StillReadingLine(path));
        return;
    }
    // Read here only what the helper read and survived: no scene can take the calculator down.
    ShowMessage(QStringLiteral("Opening %1…").arg(QFileInfo(path).fileName()));
    CCheckedFiles checked;
    if (const QString refused = TryScene(path, &checked); !refused.isEmpty()) {
        ShowMessage(refused);
        return;
    }
    m_fieldOfView = kDefaultFieldOfView;
    m_orthoHeight.reset();
    if (!LoadScene(path, &checked)) return;
    m_recent->Add(path);
    // As a browser shows a scene: from its first Viewpoint, else the whole of it.
    if (!m_picks.empty() && m_picks.front().world) {
        ChooseViewpoint(1);
    } else {
        ShowWholeScene();
    }
}

bool CPreviewWindow::LoadScene(const QString& path, const CCheckedFiles* checked) {
    if (m_view->Reading()) {
        ShowMessage(StillReadingLine(path));
        return false;
    }
    // While the scene is read, only the caption answers: no control may start another read
    // or a write meanwhile. The calculator goes on as ever.
    std::vector<QWidget*> held;
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isEnabled() && dynamic_cast<CaptionBar*>(child) == nullptr) {
            child->setEnabled(false);
            held.push_back(child);
        }
    }
    ShowMessage(QStringLiteral("Reading %1…").arg(QFileInfo(path).fileName()));
    QString message;
    const bool loaded = m_view->LoadScene(path, message, checked);
    for (QWidget* child : held) child->setEnabled(true);
    m_sceneName->setText(loaded ? QFileInfo(path).fileName() : QStringLiteral("Reference scene"));
    m_sceneName->setToolTip(loaded ? path : QString());
    ShowMessage(message);
    ListViewpoints(loaded ? path : QString());
    return loaded;
}

void CPreviewWindow::ShowWholeScene() {
    const auto center = m_view->SceneCenter();
    const auto halfSize = m_view->SceneHalfSize();
    if (!center || !halfSize) return;
    UpdateCalculator(FrontCameraTexts(*center, *halfSize, m_fieldOfView));
}

void CPreviewWindow::UpdateCalculator(const CPickTexts& texts) {
    const std::pair<int, const std::string*> boxes[] = {
        {IDC_POSITION, &texts.position}, {IDC_TARGET, &texts.target}, {IDC_UP, &texts.up}};
    for (const auto& [id, text] : boxes) {
        if (auto* box = qobject_cast<QLineEdit*>(GetDlgItem(parentWidget(), id))) {
            box->setText(QString::fromStdString(*text));
        }
    }
    // Its Update rewrites the boxes, builds the line and hands this window the camera.
    if (auto* update = qobject_cast<QAbstractButton*>(GetDlgItem(parentWidget(), IDC_UPDATE))) update->click();
}

void CPreviewWindow::ListViewpoints(const QString& path) {
    m_scenePath = path;
    m_picks.clear();
    m_listed.clear();
    m_autoDigits.clear();
    m_sceneDigits = 2;
    m_chosen = 0;
    m_viewpoints->clear();
    if (!path.isEmpty()) {
        CSceneModel model;
        std::string error;
        // The version first: a change after it shows as a change when the file is written.
        if (!ReadFileVersion(path.toStdString(), &m_listedVersion, &error)) {
            ShowMessage(QFileInfo(path).fileName() + QStringLiteral(": ") + QString::fromStdString(error));
        } else if (::LoadScene(path.toStdString(), model, &error) == 0) {
            m_sceneDigits = SceneDecimals(model);
            ListViewpointEntries(model, m_view->SceneCenter().value_or(CVector3()), m_picks, m_listed, m_autoDigits);
        } else {
            ShowMessage(QFileInfo(path).fileName() + QString::fromStdString(error));
        }
    }
    // The world's up is +y, or that of the frame the first Viewpoint stands in where that frame
    // stands the world on another axis: a scene turned upright as a whole keeps its floor level.
    m_worldUp = CVector3(0, 1, 0);
    for (const CViewpointPick& pick : m_picks) {
        if (!pick.world) continue;
        m_worldUp = WorldUpOfFrame(pick.world->frameUp);
        break;
    }
    m_viewpoints->addItem(m_picks.empty() ? QStringLiteral("No Viewpoints") : QStringLiteral("Viewpoints…"));
    for (const CViewpointPick& pick : m_picks) {
        QString text = QString::fromStdString(pick.index);
        // An inlined one by the path that names it (House/Door), the scene's own by its name.
        if (IsInlinedPick(pick)) {
            text += QLatin1Char(' ') + QString::fromStdString(pick.path);
        } else if (!pick.def.empty()) {
            text += QLatin1Char(' ') + QString::fromStdString(pick.def);
        }
        if (!pick.description.empty()) text += QStringLiteral(" \"%1\"").arg(QString::fromStdString(pick.description));
        if (!pick.world) text += QStringLiteral(" (no world frame)");
        m_viewpoints->addItem(text);
    }
    m_viewpoints->setEnabled(!m_picks.empty());
    // The open list as wide as its entries with their pictures, not cut to the closed box's width.
    QAbstractItemView* open = m_viewpoints->view();
    open->setMinimumWidth(open->sizeHintForColumn(0) + open->iconSize().width() + 2 * open->frameWidth() + 8);
    m_write->setEnabled(false);
    std::vector<std::string> indices;
    for (const CViewpointPick& pick : m_picks) indices.push_back(pick.index);
    m_thumbnails->Start(m_scenePath, indices, 1);
    m_tour->SetScene(path, m_listedVersion);
}

void CPreviewWindow::ChooseViewpoint(int number) {
    if (number < 1 || number > static_cast<int>(m_picks.size())) return;
    m_viewpoints->setCurrentIndex(number);
    const CViewpointPick& pick = m_picks[static_cast<std::size_t>(number - 1)];
    if (!pick.world) {
        m_chosen = 0;
        m_write->setEnabled(false);
        ShowMessage(QStringLiteral("Viewpoint %1 has no world frame: %2").arg(QString::fromStdString(pick.index)).arg(QString::fromStdString(pick.why)));
        return;
    }
    m_chosen = number;
    m_write->setEnabled(true);
    m_fieldOfView = pick.fieldOfView;
    m_orthoHeight = pick.orthoHeight;
    // Target along its direction, as far as the scene's centre is from it. Up is the world's
    // wherever that gives the same orientation, to the decimals the Result shows, so that
    // steering from here keeps the world level; a rolled Viewpoint keeps its own.
    CPickTexts texts = PickCameraTexts(pick, m_view->SceneCenter().value_or(pick.world->position));
    const double rollTolerance = 0.5 * std::pow(10.0, -CalculatorDigits());
    if (LevelUp(pick.world->direction, pick.world->up, m_worldUp, rollTolerance).IsEqual(m_worldUp)) {
        texts.up = ShortTriple(m_worldUp);
    }
    UpdateCalculator(texts);
    ShowMessage(QStringLiteral("%1 is in Position, Target and Up.")
                    .arg(QString::fromStdString(m_listed[static_cast<std::size_t>(number - 1)].label)));
}

void CPreviewWindow::WriteToScene() {
    if (m_scenePath.isEmpty() || m_chosen < 1) return;
    const CListedViewpoint listed = m_listed[static_cast<std::size_t>(m_chosen - 1)];
    const CViewpointPick chosen = m_picks[static_cast<std::size_t>(m_chosen - 1)];
    const bool inlined = IsInlinedPick(chosen);  // it is in the file an Inline brings in
    QString texts[3];
    const int ids[3] = {IDC_POSITION, IDC_TARGET, IDC_UP};
    for (int i = 0; i < 3; ++i) {
        if (auto* box = qobject_cast<QLineEdit*>(GetDlgItem(parentWidget(), ids[i]))) texts[i] = box->text();
    }
    QString name = QFileInfo(m_scenePath).fileName();
    const auto answer = QMessageBox::question(
        this, QStringLiteral("Write to Scene"),
        QStringLiteral("Aim %1 in %2 at Position %3, Target %4, Up %5?\n\nThe file is rewritten in place.")
            .arg(QString::fromStdString(listed.label), inlined ? QString::fromStdString(chosen.file) : m_scenePath,
                 texts[0], texts[1], texts[2]),
        QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer != QMessageBox::Yes) {
        ShowMessage(QStringLiteral("Not written. %1 in %2 is as it was.")
                        .arg(QString::fromStdString(listed.label), inlined ? QString::fromStdString(chosen.file) : name));
        return;
    }

    // Found again in the file as it is read for the rewrite: by its number only when that is
    // still the version listed, else by what identifies it.
    const std::string path = m_scenePath.toStdString();
    const CFileVersion listedVersion = m_listedVersion;
    int found = 0;
    const CChooseViewpoint choose = [&](const CSceneModel& model, std::string* selector, std::string* why) {
        CFileVersion now;
        if (!ReadFileVersion(path, &now, why)) return false;
        found = FindListedViewpoint(model, listed, now == listedVersion, why);
        *selector = std::to_string(found);
        return found > 0;
    };
    // The numbers as the calculator shows them, less the zeros its decimals added: each is
    // written with the decimals it has, the orientation as precisely as its aim needs.
    const CCameraTexts camera{WithoutTrailingZeros(texts[0].toStdString()), WithoutTrailingZeros(texts[1].toStdString()),
                              WithoutTrailingZeros(texts[2].toStdString())};
    std::string error;
    std::vector<std::string> warnings;
    CReplaceOptions replace;
    replace.warnings = &warnings;
    std::string changed;
    const int status = inlined ? AimInlinedEntry(path, chosen, listed, camera, replace, &changed, &error)
                               : AimChosenViewpointInPlace(path, choose, camera, CAimOptions{}, &error, replace);
    if (status != 0) {
        ShowMessage(inlined ? QString::fromStdString(error) : name + QString::fromStdString(error));
        return;
    }
    if (inlined) {
        found = chosen.number;  // the scene's list is as it was: only that file changed
        name = QString::fromStdString(changed);
    }
    // The file as it now is: its picture and its list, the Viewpoint written still chosen; the
    // calculator's boxes stay as they are.
    LoadScene(m_scenePath);
    if (found <= static_cast<int>(m_picks.size())) {
        m_viewpoints->setCurrentIndex(found);
        m_chosen = found;
        m_write->setEnabled(m_picks[static_cast<std::size_t>(found - 1)].world.has_value());
        m_fieldOfView = m_picks[static_cast<std::size_t>(found - 1)].fieldOfView;
        m_orthoHeight = m_picks[static_cast<std::size_t>(found - 1)].orthoHeight;
    }
    QString done = QStringLiteral("%1 in %2 now looks from %3.")
                       .arg(QString::fromStdString(found <= static_cast<int>(m_listed.size())
                                                       ? m_listed[static_cast<std::size_t>(found - 1)].label
                                                       : listed.label),
                            name, QString::fromStdString(camera.position));
    for (const std::string& warning : warnings) done += QStringLiteral(" ") + QString::fromStdString(warning) + ".";
    ShowMessage(done);
}

void CPreviewWindow::ChooseScene() {
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Open Scene"), {},
        QStringLiteral("Scenes (*.wrl *.wrl.gz *.wrz *.x3d *.x3d.gz *.x3dz *.x3dv *.x3dv.gz *.x3dvz);;"
                       "VRML97 scenes (*.wrl *.wrl.gz *.wrz);;"
                       "X3D scenes (*.x3d *.x3d.gz *.x3dz *.x3dv *.x3dv.gz *.x3dvz);;All files (*)"));
    if (!path.isEmpty()) OpenScene(path);
}

void CPreviewWindow::ShowMessage(const QString& text) {
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QString shown = lines.isEmpty() ? QString() : lines.front();
    if (lines.size() > 1) shown += QStringLiteral("  (%1 more: point here to see all)").arg(lines.size() - 1);
    m_message->setText(shown);
    m_message->setToolTip(lines.join(QLatin1Char('\n')));
}

void CPreviewWindow::ShowTourPanel(bool shown) {
    // The panel's room comes from the screen where it has some, not from the picture.
    if (isMaximized() || isFullScreen() || screen() == nullptr) return;
    if (shown) {
        const int room = screen()->availableGeometry().height() - frameGeometry().height();
        const int wanted = m_tour->sizeHint().height() + m_tourSpacing;
        m_grownForTour = std::max(0, std::min(room, wanted));
        if (m_grownForTour > 0) resize(width(), height() + m_grownForTour);
    } else if (m_grownForTour > 0) {
        resize(width(), std::max(minimumSizeHint().height(), height() - m_grownForTour));
        m_grownForTour = 0;
    }
    KeepHalfForThePicture();
}

void CPreviewWindow::KeepHalfForThePicture() {
    // The rows around the picture take what they ask for; the tour's list gives way so that the
    // picture keeps at least half the window, and with the panel open the picture asks for as
    // much as everything else, so that the window is not made smaller than that.
    const bool tour = m_tour->isVisible();
    const int tourLeast = m_tour->minimumSizeHint().height();
    const int rows = layout()->minimumSize().height() - m_view->minimumHeight() - (tour ? tourLeast : 0);
    // Never more than half the screen: the window must still fit on it.
    const int room = screen() != nullptr ? screen()->availableGeometry().height() / 2 : rows + tourLeast;
    m_view->setMinimumHeight(tour ? std::max(kLeastPicture, std::min(rows + tourLeast, room)) : kLeastPicture);
    m_tour->setMaximumHeight(std::max(tourLeast, height() / 2 - rows));
}

void CPreviewWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    KeepHalfForThePicture();
}

void CPreviewWindow::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() == 1 && urls.front().isLocalFile()) event->acceptProposedAction();
}

void CPreviewWindow::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return;
    event->acceptProposedAction();
    OpenScene(urls.front().toLocalFile());
}

void CPreviewWindow::SaveGeometry() {
    // A window wider or taller than its screen was pushed there: not a size to come back to.
    if (const QScreen* where = screen()) {
        const QSize room = where->availableGeometry().size();
        if (width() > room.width() || height() > room.height()) return;
    }
    QSettings settings(QStringLiteral("ovix"), QStringLiteral("ovix"));
    settings.beginGroup(kSettingsGroup);
    settings.setValue("geometry", saveGeometry());
}

void CPreviewWindow::closeEvent(QCloseEvent* event) {
    SaveGeometry();
    QWidget::closeEvent(event);
}

void CPreviewWindow::hideEvent(QHideEvent* event) {
    SaveGeometry();
    QWidget::hideEvent(event);
}
