#include "preview/viewpoint_thumbnails.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QIcon>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QTemporaryDir>

#include "preview/scene_trial.h"

CViewpointThumbnails::CViewpointThumbnails(QComboBox* list, QObject* parent) : QObject(parent), m_list(list) {
    setObjectName(QStringLiteral("viewpointThumbnails"));
    // Whole in the open list, drawn as a list's items are (a menu's are drawn at the box's icon
    // size). The closed box shows none: it keeps its height and width, the window its sizes, and
    // the picture beside it is the only one of the scene in the window.
    m_list->setIconSize(QSize(0, 0));
    m_list->setItemDelegate(new QStyledItemDelegate(m_list));
    m_list->view()->setIconSize(QSize(kWidth, kHeight));
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        if (m_helper != nullptr) m_helper->kill();  // then finished, as a crash
    });
}

CViewpointThumbnails::~CViewpointThumbnails() { Stop(); }

void CViewpointThumbnails::Stop() {
    m_deadline.stop();
    if (m_helper != nullptr) {
        m_helper->disconnect(this);
        m_helper->kill();
        m_helper->waitForFinished(5000);
        delete m_helper;
        m_helper = nullptr;
    }
    m_folder.reset();
    m_indices.clear();
}

void CViewpointThumbnails::Start(const QString& scene, const std::vector<std::string>& indices, int firstItem, int timeoutMs) {
    Stop();
    if (scene.isEmpty() || indices.empty()) return;
    m_folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/ovix-thumbnails-XXXXXX"));
    if (!m_folder->isValid()) {
        m_folder.reset();
        return;
    }
    m_indices = indices;
    m_firstItem = firstItem;
    m_helper = new QProcess(this);
    SetRenderHelperEnvironment(*m_helper);
    m_helper->setStandardOutputFile(QProcess::nullDevice());
    m_helper->setStandardErrorFile(QProcess::nullDevice());  // the scene's messages were shown when it was read
    connect(m_helper, &QProcess::finished, this, &CViewpointThumbnails::Finished);
    connect(m_helper, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) Finished(-1, QProcess::CrashExit);
    });
    m_helper->start(RenderHelperPath(), {QStringLiteral("--render-all"), m_folder->path() + QLatin1Char('/'),
                                         QStringLiteral("--size"), QStringLiteral("%1x%2").arg(kWidth).arg(kHeight),
                                         QStringLiteral("--scene"), scene});
    m_deadline.start(timeoutMs);
}

void CViewpointThumbnails::Finished(int exitCode, QProcess::ExitStatus status) {
    m_deadline.stop();
    int set = 0;
    if (status == QProcess::NormalExit && exitCode == 0 && m_folder) {
        // Each file is named by its listing index, then its name: "02-Side.png", "1.1-House_Door.png".
        const QDir folder(m_folder->path());
        for (const QString& name : folder.entryList({QStringLiteral("*.png")}, QDir::Files)) {
            int end = 0;
            while (end < name.size() && (name[end].isDigit() || name[end] == QLatin1Char('.'))) ++end;
            QString index = name.left(end);
            if (index.endsWith(QLatin1Char('.'))) index.chop(1);  // "3.png"
            while (index.size() > 1 && index.startsWith(QLatin1Char('0')) && index[1].isDigit()) index.remove(0, 1);
            for (std::size_t i = 0; i < m_indices.size(); ++i) {
                const int item = m_firstItem + static_cast<int>(i);
                if (QString::fromStdString(m_indices[i]) != index || item >= m_list->count()) continue;
                QPixmap picture;
                if (picture.load(folder.filePath(name), "PNG")) {
                    m_list->setItemIcon(item, QIcon(picture));
                    ++set;
                }
            }
        }
    }
    if (m_helper != nullptr) {
        m_helper->deleteLater();
        m_helper = nullptr;
    }
    m_folder.reset();
    m_indices.clear();
    emit Done(set);
}
