#include "preview/preview_window.h"

#include <QCloseEvent>
#include <cmath>
#include <QDragEnterEvent>
#include <QDropEvent>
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
#include <QVBoxLayout>

#include "platform/caption_bar.h"
#include "platform/win_messages.h"
#include "platform/win_styles.h"
#include "platform/window_functions.h"
#include "preview/navigation.h"
#include "render/scene_renderer.h"
#include "res/resource.h"
#include "scene/aim_file.h"
#include "scene/scene_model_load.h"

namespace {

const char kSettingsGroup[] = "preview";

// Its size and place go to ~/.config/ovix/ovix.conf (under XDG_CONFIG_HOME).
}  // namespace

CPreviewView::CPreviewView(QWidget* parent) : QOpenGLWidget(parent) {
    // Coin draws with the fixed-function pipeline: a compatibility profile with a depth buffer.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(24);
    setFormat(format);
    setMinimumSize(160, 120);
    m_renderer = std::make_unique<CSceneRenderer>();
}

CPreviewView::~CPreviewView() {
    // Coin's GL objects go with the context they were made in.
    makeCurrent();
    m_renderer.reset();
    doneCurrent();
}

void CPreviewView::SetCamera(const std::optional<CRenderCamera>& camera) {
    m_camera = camera;
    update();
}

bool CPreviewView::LoadScene(const QString& path, QString& message) {
    std::string error;
    const bool loaded = m_renderer->LoadFile(path.toStdString(), error);
    message = QString::fromStdString(error);
    update();
    return loaded;
}

void CPreviewView::UseReferenceScene() {
    m_renderer->UseReferenceScene();
    update();
}

std::optional<CVector3> CPreviewView::SceneCenter() const { return m_renderer->SceneCenter(); }

std::optional<std::pair<CVector3, CVector3>> CPreviewView::SceneBox() const { return m_renderer->SceneBox(); }

std::optional<CVector3> CPreviewView::PickPoint(const QPointF& at) {
    if (!m_camera) return std::nullopt;
    // In the picture's own pixels, as paintGL draws it, at the centre of the one pointed at.
    const qreal ratio = devicePixelRatioF();
    const int width = std::max(1, static_cast<int>(this->width() * ratio + 0.5));
    const int height = std::max(1, static_cast<int>(this->height() * ratio + 0.5));
    return m_renderer->Pick(*m_camera, width, height, std::floor(at.x() * ratio) + 0.5, std::floor(at.y() * ratio) + 0.5);
}

void CPreviewView::initializeGL() {}

void CPreviewView::paintGL() {
    const qreal ratio = devicePixelRatioF();
    const int width = std::max(1, static_cast<int>(this->width() * ratio + 0.5));
    const int height = std::max(1, static_cast<int>(this->height() * ratio + 0.5));
    if (!m_camera) {
        glClearColor(0.12f, 0.13f, 0.15f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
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
    m_reference = new QPushButton(QStringLiteral("&Reference Scene"), this);
    m_reference->setToolTip(QStringLiteral("Show the ground grid, the axes and the target and up markers"));
    m_sceneName = new QLabel(QStringLiteral("Reference scene"), this);
    m_viewpoints = new QComboBox(this);
    m_viewpoints->setObjectName(QStringLiteral("viewpoints"));
    m_viewpoints->setToolTip(QStringLiteral("The scene's Viewpoints: choosing one fills Position, Target and Up"));
    m_viewpoints->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_viewpoints->setMinimumContentsLength(12);
    m_write = new QPushButton(QStringLiteral("&Write to Scene…"), this);
    m_write->setObjectName(QStringLiteral("writeToScene"));
    m_write->setToolTip(QStringLiteral("Aim the chosen Viewpoint in the file at Position, Target and Up"));
    ListViewpoints({});
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setWordWrap(false);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_view = new CPreviewView(this);
    m_navigation = new CNavigation(m_view, calculator);
    m_viewAll = new QPushButton(QStringLiteral("View &All"), this);
    m_viewAll->setObjectName(QStringLiteral("viewAll"));
    m_viewAll->setToolTip(QStringLiteral("Frame the whole scene along the same view (Home)"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_open);
    buttons->addWidget(m_reference);
    buttons->addWidget(m_sceneName, 1);
    buttons->addWidget(m_viewAll);
    auto* sceneRow = new QHBoxLayout;
    sceneRow->addWidget(m_viewpoints, 1);
    sceneRow->addWidget(m_write);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_message, 1);
    // A corner to resize by, also where the window has no frame of the compositor's.
    bottom->addWidget(new QSizeGrip(this), 0, Qt::AlignBottom | Qt::AlignRight);
    auto* content = new QVBoxLayout;
    content->addLayout(buttons);
    content->addLayout(sceneRow);
    content->addWidget(m_view, 1);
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
    content->setContentsMargins(margin, margin, margin, margin / 2);
    layout->addLayout(content, 1);

    connect(m_open, &QPushButton::clicked, this, &CPreviewWindow::ChooseScene);
    connect(m_reference, &QPushButton::clicked, this, [this] {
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

    QSettings settings(QStringLiteral("ovix"), QStringLiteral("ovix"));
    settings.beginGroup(kSettingsGroup);
    if (!restoreGeometry(settings.value("geometry").toByteArray())) {
        // First time: beside the calculator, on its right.
        resize(480, 400);
        if (calculator != nullptr) move(calculator->frameGeometry().topRight() + QPoint(8, 0));
    }
}

CPreviewWindow::~CPreviewWindow() { SaveGeometry(); }

void CPreviewWindow::SetCamera(const std::string& position, const std::string& target, const std::string& up) {
    m_navigation->Shown(position, target, up);
    CVector3 points[3];
    if (!points[0].Parse(position) || !points[1].Parse(target) || !points[2].Parse(up)) {
        m_view->SetCamera(std::nullopt);
        ShowMessage(QStringLiteral("Position, Target and Up each need three numbers."));
        return;
    }
    if (m_message->text().startsWith(QStringLiteral("Position, Target"))) ShowMessage({});
    m_view->SetCamera(MakeRenderCamera(points[0], points[1], points[2]));
}

void CPreviewWindow::OpenScene(const QString& path) {
    QString message;
    const bool loaded = m_view->LoadScene(path, message);
    m_sceneName->setText(loaded ? QFileInfo(path).fileName() : QStringLiteral("Reference scene"));
    ShowMessage(message);
    ListViewpoints(loaded ? path : QString());
}

void CPreviewWindow::ListViewpoints(const QString& path) {
    m_scenePath = path;
    m_picks.clear();
    m_chosen = 0;
    m_viewpoints->clear();
    if (!path.isEmpty()) {
        CSceneModel model;
        std::string error;
        if (::LoadScene(path.toStdString(), model, &error) == 0) {
            m_picks = ViewpointPicks(model);
        } else {
            ShowMessage(QFileInfo(path).fileName() + QString::fromStdString(error));
        }
    }
    m_viewpoints->addItem(m_picks.empty() ? QStringLiteral("No Viewpoints") : QStringLiteral("Viewpoints…"));
    for (const CViewpointPick& pick : m_picks) {
        QString text = QString::number(pick.number);
        if (!pick.def.empty()) text += QLatin1Char(' ') + QString::fromStdString(pick.def);
        if (!pick.description.empty()) text += QStringLiteral(" \"%1\"").arg(QString::fromStdString(pick.description));
        if (!pick.world) text += QStringLiteral(" (no world frame)");
        m_viewpoints->addItem(text);
    }
    m_viewpoints->setEnabled(!m_picks.empty());
    m_write->setEnabled(false);
}

void CPreviewWindow::ChooseViewpoint(int number) {
    if (number < 1 || number > static_cast<int>(m_picks.size())) return;
    m_viewpoints->setCurrentIndex(number);
    const CViewpointPick& pick = m_picks[static_cast<std::size_t>(number - 1)];
    if (!pick.world) {
        m_chosen = 0;
        m_write->setEnabled(false);
        ShowMessage(QStringLiteral("Viewpoint %1 has no world frame: %2").arg(number).arg(QString::fromStdString(pick.why)));
        return;
    }
    m_chosen = number;
    m_write->setEnabled(true);
    // Target along its direction, as far as the scene's centre is from it.
    const CPickTexts texts = PickCameraTexts(pick, m_view->SceneCenter().value_or(pick.world->position));
    const std::pair<int, const std::string*> boxes[] = {
        {IDC_POSITION, &texts.position}, {IDC_TARGET, &texts.target}, {IDC_UP, &texts.up}};
    for (const auto& [id, text] : boxes) {
        if (auto* box = qobject_cast<QLineEdit*>(GetDlgItem(parentWidget(), id))) {
            box->setText(QString::fromStdString(*text));
        }
    }
    ShowMessage(QStringLiteral("Viewpoint %1 is in Position, Target and Up; Update shows it.").arg(number));
}

void CPreviewWindow::WriteToScene() {
    if (m_scenePath.isEmpty() || m_chosen < 1) return;
    const CViewpointPick& pick = m_picks[static_cast<std::size_t>(m_chosen - 1)];
    QString texts[3];
    const int ids[3] = {IDC_POSITION, IDC_TARGET, IDC_UP};
    for (int i = 0; i < 3; ++i) {
        if (auto* box = qobject_cast<QLineEdit*>(GetDlgItem(parentWidget(), ids[i]))) texts[i] = box->text();
    }
    const QString name = QFileInfo(m_scenePath).fileName();
    const QString viewpoint = QStringLiteral("Viewpoint %1").arg(m_chosen) +
                              (pick.def.empty() ? QString() : QStringLiteral(" (%1)").arg(QString::fromStdString(pick.def)));
    const auto answer = QMessageBox::question(
        this, QStringLiteral("Write to Scene"),
        QStringLiteral("Aim %1 in %2 at Position %3, Target %4, Up %5?\n\nThe file is rewritten in place.")
            .arg(viewpoint, m_scenePath, texts[0], texts[1], texts[2]),
        QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer != QMessageBox::Yes) return;

    const int chosen = m_chosen;
    std::string error;
    const int status = AimSceneFileInPlace(m_scenePath.toStdString(), std::to_string(chosen),
                                           {texts[0].toStdString(), texts[1].toStdString(), texts[2].toStdString()},
                                           CAimOptions{}, std::nullopt, &error);
    if (status != 0) {
        ShowMessage(name + QString::fromStdString(error));
        return;
    }
    // The file as it now is: its picture and its list, the same Viewpoint still chosen.
    OpenScene(m_scenePath);
    ShowMessage(QStringLiteral("%1 in %2 now looks from %3.").arg(viewpoint, name, texts[0]));
    if (chosen <= static_cast<int>(m_picks.size())) {
        m_viewpoints->setCurrentIndex(chosen);
        m_chosen = chosen;
        m_write->setEnabled(m_picks[static_cast<std::size_t>(chosen - 1)].world.has_value());
    }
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
    m_message->setText(text);
    m_message->setToolTip(text);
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
