/*
 * Builds a camera tour from key cameras typed in the calculator's Position, Target and Up boxes,
 * plays it in the picture and writes it into the scene file. Keys live in m_keys with their texts
 * and parsed cameras, and each edit ends in ListKeys, which refills the list and the buttons'
 * states. Play builds a CTourPath and a timer calls Tick, which writes each camera into the boxes
 * and clicks Update as typing would. m_path being set marks playing and blocks editing.
 * WriteToScene asks first and adds nodes only while the file is still the version SetScene
 * recorded.
 */
#include "preview/tour_panel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <cmath>
#include <numbers>

#include "calc/precise_orientation.h"
#include "calc/view_orientation.h"
#include "camera/tour_text.h"
#include "geometry/format_number.h"
#include "platform/window_functions.h"
#include "res/resource.h"
#include "scene/edit/nodes_add.h"
#include "text/node_name.h"

namespace {

// The calculator's box ids, in the order of key.texts and of the camera's position, target and up.
constexpr int kBoxes[3] = {IDC_POSITION, IDC_TARGET, IDC_UP};
// How often Play asks for the next instant; each one is drawn from the clock as it then is, so
// a slow picture skips instants rather than falling behind.
constexpr int kTickMs = 15;

// Three numbers and nothing the calculator would have to guess at.
bool ReadBox(const QString& text, CVector3& v) {
    const std::string s = text.toStdString();
    const CParseGuesses guesses = DescribeParse(s);
    // Parse is reached only for exactly three tokens with nothing DescribeParse flags as unclear
    // or not finite; a text such as "1 2" is refused before it.
    return guesses.tokens == 3 && guesses.unclear.empty() && guesses.notFinite.empty() && v.Parse(s);
}

}  // namespace

CTourPanel::CTourPanel(QWidget* calculator, QWidget* parent) : QWidget(parent), m_calculator(calculator) {
    setObjectName(QStringLiteral("tourPanel"));
    // Parented to the parent, not to this panel, so the toggle stays visible while the panel it
    // shows and hides is hidden.
    m_show = new QToolButton(parent);
    m_show->setText(QStringLiteral("&Tour"));
    m_show->setObjectName(QStringLiteral("tourShow"));
    m_show->setCheckable(true);
    m_show->setAutoRaise(true);
    m_show->setFixedHeight(m_show->fontMetrics().height());
    m_show->setToolTip(QStringLiteral("Make a camera tour from key cameras, play it and add it to the scene"));

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("tourKeys"));
    m_list->setToolTip(QStringLiteral("The tour's key cameras, in the order it passes them"));
    m_list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_add = new QPushButton(QStringLiteral("Add &Key"), this);
    m_add->setObjectName(QStringLiteral("tourAddKey"));
    m_add->setToolTip(QStringLiteral("Add the camera in Position, Target and Up as the tour's next key"));
    m_remove = new QPushButton(QStringLiteral("Remove"), this);
    m_remove->setObjectName(QStringLiteral("tourRemove"));
    m_up = new QPushButton(QStringLiteral("Up"), this);
    m_up->setObjectName(QStringLiteral("tourUp"));
    m_down = new QPushButton(QStringLiteral("Down"), this);
    m_down->setObjectName(QStringLiteral("tourDown"));
    m_duration = new QDoubleSpinBox(this);
    m_duration->setObjectName(QStringLiteral("tourDuration"));
    m_duration->setRange(0.1, 3600);
    m_duration->setDecimals(1);
    m_duration->setValue(10);
    m_duration->setSuffix(QStringLiteral(" s"));
    m_duration->setToolTip(QStringLiteral("How long the tour takes, start to end"));
    m_loop = new QCheckBox(QStringLiteral("Loop"), this);
    m_loop->setObjectName(QStringLiteral("tourLoop"));
    m_loop->setToolTip(QStringLiteral("Play it again and again"));
    m_bind = new QCheckBox(QStringLiteral("Bind"), this);
    m_bind->setObjectName(QStringLiteral("tourBind"));
    m_bind->setToolTip(QStringLiteral("Written first in the scene and started when it loads, so that a browser opening it plays the tour"));
    m_name = new QLineEdit(QStringLiteral("Tour"), this);
    m_name->setObjectName(QStringLiteral("tourName"));
    m_name->setToolTip(QStringLiteral("The tour's DEF name in the scene; its clock and interpolators are named after it (TourClock, …)"));
    m_play = new QPushButton(QStringLiteral("&Play"), this);
    m_play->setObjectName(QStringLiteral("tourPlay"));
    m_play->setToolTip(QStringLiteral("Play the tour in the picture at its real speed"));
    m_write = new QPushButton(QStringLiteral("Write Tour to Sc&ene…"), this);
    m_write->setObjectName(QStringLiteral("tourWrite"));
    m_write->setToolTip(QStringLiteral("Add the tour to the scene file: a Viewpoint, its clock, interpolators and routes"));

    auto* controls = new QGridLayout;
    controls->addWidget(m_add, 0, 0);
    controls->addWidget(m_remove, 0, 1);
    controls->addWidget(m_up, 1, 0);
    controls->addWidget(m_down, 1, 1);
    controls->addWidget(m_duration, 2, 0);
    auto* switches = new QHBoxLayout;
    switches->addWidget(m_loop);
    switches->addWidget(m_bind);
    controls->addLayout(switches, 2, 1);
    auto* naming = new QHBoxLayout;
    auto* nameLabel = new QLabel(QStringLiteral("&Name:"), this);
    nameLabel->setBuddy(m_name);
    naming->addWidget(nameLabel);
    naming->addWidget(m_name, 1);
    controls->addLayout(naming, 3, 0, 1, 2);
    controls->addWidget(m_play, 4, 0);
    controls->addWidget(m_write, 4, 1);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list, 1);
    layout->addLayout(controls);
    // As tall as its buttons: the picture keeps the rest.
    m_list->setMaximumHeight(controls->sizeHint().height());
    setVisible(false);

    connect(m_show, &QToolButton::toggled, this, &QWidget::setVisible);
    connect(m_add, &QPushButton::clicked, this, &CTourPanel::AddKey);
    connect(m_remove, &QPushButton::clicked, this, &CTourPanel::RemoveKey);
    connect(m_up, &QPushButton::clicked, this, &CTourPanel::MoveKeyUp);
    connect(m_down, &QPushButton::clicked, this, &CTourPanel::MoveKeyDown);
    // One button for both: a set m_path means a tour is playing, so a click then stops it.
    connect(m_play, &QPushButton::clicked, this, [this] { m_path ? Stop() : Play(); });
    connect(m_write, &QPushButton::clicked, this, &CTourPanel::WriteToScene);
    connect(m_list, &QListWidget::currentRowChanged, this, &CTourPanel::EnableButtons);
    // A precise timer keeps the ticks close to kTickMs apart.
    m_ticks.setTimerType(Qt::PreciseTimer);
    connect(&m_ticks, &QTimer::timeout, this, &CTourPanel::Tick);
    // At the start there are no keys and no row, so only Add and the settings are enabled; Play
    // and Write wait for two keys.
    EnableButtons();
}

CTourPanel::~CTourPanel() = default;

// The version recorded here is what WriteToScene compares the file against before rewriting it; an
// empty path keeps Write disabled.
void CTourPanel::SetScene(const QString& path, const CFileVersion& version) {
    m_scenePath = path;
    m_version = version;
    EnableButtons();
}

// Remembers the decimals WriteBoxes formats with and the field of view WriteToScene writes.
void CTourPanel::Shown(int boxDecimals, double fieldOfView) {
    m_boxDecimals = boxDecimals;
    m_fieldOfView = fieldOfView;
}

QString CTourPanel::BoxText(int id) const {
    // When the lookup yields no QLineEdit, the text is empty, which ReadBox then refuses.
    auto* box = qobject_cast<QLineEdit*>(GetDlgItem(m_calculator, id));
    return box ? box->text().trimmed() : QString();
}

void CTourPanel::AddKey() {
    // No edits while playing, since Tick is overwriting the boxes.
    if (m_path) return;
    CKey key;
    CVector3* points[3] = {&key.camera.position, &key.camera.target, &key.camera.up};
    for (int i = 0; i < 3; ++i) {
        key.texts[i] = BoxText(kBoxes[i]);
        // Stops at the first box that fails, so a key is added whole or not at all; its texts are
        // kept as typed, for the list.
        if (!ReadBox(key.texts[i], *points[i])) {
            emit Message(QStringLiteral("Position, Target and Up each need three numbers for a key."));
            return;
        }
    }
    // Position equal to Target is refused; a zero Up or an Up along the view is still accepted,
    // with a note that the roll is guessed.
    const unsigned fallbacks = FindPreciseFallbacks(key.camera.position, key.camera.target, key.camera.up);
    if (fallbacks & kPositionIsTarget) {
        emit Message(QStringLiteral("Position equals Target: that camera has nowhere to look, so it is no key."));
        return;
    }
    m_keys.push_back(key);
    // Selects the new key, the last row.
    ListKeys(static_cast<int>(m_keys.size()) - 1);
    emit Message(fallbacks & (kZeroUp | kUpAlongView)
                     ? QStringLiteral("Key %1 added; its Up lies along the view, so the tour guesses its roll.").arg(m_keys.size())
                     : QStringLiteral("Key %1 added.").arg(m_keys.size()));
}

void CTourPanel::RemoveKey() {
    const int row = m_list->currentRow();
    if (m_path || row < 0 || row >= static_cast<int>(m_keys.size())) return;
    m_keys.erase(m_keys.begin() + row);
    // Selects the row that took its place, or the new last one: removing row 2 of three keys gives
    // min(2, 1), so row 1; removing the only key gives -1, no selection.
    ListKeys(std::min(row, static_cast<int>(m_keys.size()) - 1));
}

void CTourPanel::MoveKeyUp() {
    const int row = m_list->currentRow();
    // Row 0 cannot move up; a row out of range does nothing.
    if (m_path || row < 1 || row >= static_cast<int>(m_keys.size())) return;
    std::swap(m_keys[static_cast<std::size_t>(row)], m_keys[static_cast<std::size_t>(row - 1)]);
    ListKeys(row - 1);
}

void CTourPanel::MoveKeyDown() {
    const int row = m_list->currentRow();
    // The last row cannot move down.
    if (m_path || row < 0 || row + 1 >= static_cast<int>(m_keys.size())) return;
    std::swap(m_keys[static_cast<std::size_t>(row)], m_keys[static_cast<std::size_t>(row + 1)]);
    ListKeys(row + 1);
}

void CTourPanel::ListKeys(int current) {
    m_list->clear();
    for (std::size_t i = 0; i < m_keys.size(); ++i) {
        const CKey& key = m_keys[i];
        m_list->addItem(QStringLiteral("%1: from %2 at %3, up %4").arg(i + 1).arg(key.texts[0], key.texts[1], key.texts[2]));
    }
    // The explicit EnableButtons below also covers a current row that did not change and so
    // emitted nothing.
    m_list->setCurrentRow(current);
    EnableButtons();
}

void CTourPanel::EnableButtons() {
    const bool playing = m_path != nullptr;
    const int row = m_list->currentRow();
    const int count = static_cast<int>(m_keys.size());
    m_add->setEnabled(!playing);
    m_remove->setEnabled(!playing && row >= 0);
    m_up->setEnabled(!playing && row > 0);
    m_down->setEnabled(!playing && row >= 0 && row + 1 < count);
    m_duration->setEnabled(!playing);
    m_loop->setEnabled(!playing);
    m_bind->setEnabled(!playing);
    m_name->setEnabled(!playing);
    // Play doubles as Stop, so it stays enabled while playing; otherwise a path needs at least two
    // keys, a start and an end.
    m_play->setEnabled(playing || count >= 2);
    m_play->setText(playing ? QStringLiteral("&Stop") : QStringLiteral("&Play"));
    // Writing also needs a scene file: the reference scene, an empty path, cannot be written.
    m_write->setEnabled(!playing && count >= 2 && !m_scenePath.isEmpty());
}

void CTourPanel::Play() {
    if (m_path || m_keys.size() < 2) return;
    std::vector<CTourKey> keys;
    for (const CKey& key : m_keys) keys.push_back(key.camera);
    m_path = std::make_unique<CTourPath>(std::move(keys), false);
    // Duration and Loop are read once here, so Tick uses the values the tour began with.
    m_playDuration = m_duration->value();
    m_playLoop = m_loop->isChecked();
    EnableButtons();
    m_clock.start();
    emit Playing(true);
    // The first key is shown at once instead of after the first tick.
    WriteBoxes(m_path->Keys().front());
    m_ticks.start(kTickMs);
}

void CTourPanel::Stop() {
    if (!m_path) return;
    m_ticks.stop();
    m_path.reset();
    EnableButtons();
    emit Playing(false);
}

void CTourPanel::Tick() {
    if (!m_path) return;
    // Elapsed time as a fraction of the duration: 4 s into a 10 s tour gives 0.4; at 13 s with
    // Loop, 1.3 wraps to 0.3.
    double f = static_cast<double>(m_clock.nsecsElapsed()) * 1e-9 / m_playDuration;
    // Decided before the wrap, because f = 1 wraps to 0, which would show the first key instead of
    // the last.
    const bool end = !m_playLoop && f >= 1;
    f = f - std::floor(f);
    // The end is the last key itself, as the start was the first.
    WriteBoxes(end ? m_path->Keys().back() : m_path->At(f));
    if (!end) return;
    // Stopped before Finished, so anything reacting to Finished sees the panel already stopped.
    Stop();
    emit Finished();
}

// As the user would: the camera into the boxes, then Update, which hands the picture the camera.
void CTourPanel::WriteBoxes(const CTourKey& camera) {
    // Formatted with the decimals Shown last set.
    const CVector3* points[3] = {&camera.position, &camera.target, &camera.up};
    for (int i = 0; i < 3; ++i) {
        if (auto* box = qobject_cast<QLineEdit*>(GetDlgItem(m_calculator, kBoxes[i]))) {
            box->setText(QString::fromStdString(points[i]->Format(m_boxDecimals)));
        }
    }
    // When no Update button is found, the boxes are filled but the picture is not handed the
    // camera.
    if (auto* update = qobject_cast<QAbstractButton*>(GetDlgItem(m_calculator, IDC_UPDATE))) update->click();
}

void CTourPanel::WriteToScene() {
    // The same conditions the Write button's enabled state keeps.
    if (m_path || m_keys.size() < 2 || m_scenePath.isEmpty()) return;
    const double duration = m_duration->value();
    const bool loop = m_loop->isChecked();
    const bool bind = m_bind->isChecked();
    const QString name = QFileInfo(m_scenePath).fileName();
    const std::string def = m_name->text().trimmed().toStdString();
    // The DEF name is checked before anything is asked; an empty problem text means the name is
    // accepted.
    if (const std::string problem = NameProblem(def); !problem.empty()) {
        emit Message(QStringLiteral("The tour's name: %1").arg(QString::fromStdString(problem)));
        return;
    }
    // Cancel is the default button, so pressing Enter does not rewrite the file.
    const auto answer = QMessageBox::question(
        this, QStringLiteral("Write Tour to Scene"),
        QStringLiteral("Add a tour through %1 keys, %2 s%3%4, as DEF %5 to %6?\n\nThe file is rewritten in place.")
            .arg(m_keys.size())
            .arg(duration)
            .arg(loop ? QStringLiteral(" looping") : QString(),
                 bind ? QStringLiteral(", first in the scene and started when it loads") : QString(),
                 QString::fromStdString(def), m_scenePath),
        QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer != QMessageBox::Yes) return;

    // The same texts and nodes as ovix-cli --scene F --add-tour KEYS --in-place.
    std::vector<CTourKey> keys;
    for (const CKey& key : m_keys) keys.push_back(key.camera);
    // A path of its own from the current keys, since m_path is null when not playing.
    const CTourPath path(std::move(keys), false);
    const CTourAnimation animation = BuildTourAnimation(path);
    // A path that is not finite everywhere writes nothing.
    if (!IsFinite(animation)) {
        emit Message(QStringLiteral("The tour's path cannot be computed: its keys are too far from the origin or "
                                    "from each other; nothing was written."));
        return;
    }
    CTourSettings settings;
    settings.duration = duration;
    settings.loop = loop;
    settings.bind = bind;
    settings.name = def;
    // The picture's field of view, when it is not the one a Viewpoint has without it (which
    // VRML writes 0.785398).
    if (std::abs(m_fieldOfView - std::numbers::pi / 4) > 1e-6) {
        settings.fieldOfView = FormatNumber(m_fieldOfView, DecimalsToReadBack(m_fieldOfView, 2));
    }
    CTourText tour;
    SetTourText(animation, settings, tour);
    CNodesToAdd nodes = TourNodes(tour.fields);
    const std::string file = m_scenePath.toStdString();
    const CFileVersion shown = m_version;
    // Reads the file's version again and refuses, with why set, when the read fails or the version
    // differs from the one SetScene recorded. It refers to locals of this function, which live
    // until it returns.
    nodes.stillAsShown = [&file, &shown](std::string* why) {
        CFileVersion now;
        if (!ReadFileVersion(file, &now, why)) return false;
        if (now == shown) return true;
        *why = "it changed after it was opened; nothing was written (open it again to add the tour)";
        return false;
    };
    std::string error;
    std::vector<std::string> warnings;
    CReplaceOptions replace;
    replace.warnings = &warnings;
    // A nonzero result means nothing was added; the error is reported after the file's name.
    if (AddNodesToSceneFileInPlace(file, nodes, &error, replace) != 0) {
        emit Message(name + QString::fromStdString(error));
        return;
    }
    QString done = QStringLiteral("Tour through %1 keys added to %2 (%3 animation keys).")
                       .arg(m_keys.size())
                       .arg(name)
                       .arg(animation.fractions.size());
    // As ovix-cli warns: where the view passes along the up, but not for a key that does so itself.
    for (const std::size_t s : SegmentsThatLoseTheRoll(path, animation)) {
        done += QStringLiteral(" Between keys %1 and %2 the view passes along the up, where the camera has no roll to keep.")
                    .arg(s + 1)
                    .arg(s + 2);
    }
    for (const std::string& warning : warnings) done += QStringLiteral(" ") + QString::fromStdString(warning) + ".";
    // Success goes out through SceneWritten, each failure above through Message.
    emit SceneWritten(done);
}
