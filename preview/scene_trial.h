// Before the Preview reads a scene inside the calculator's own process, the scene is read and
// drawn once by the ovix-render helper in a process of its own, with a deadline: a scene that
// crashes Coin, or would block or spin, takes down or stops only that process, never the
// calculator. The calculator's event loop goes on meanwhile, so typed input still arrives.
#pragma once

#include <QString>

#include "render/checked_files.h"

class QProcess;

// The trial's deadline: the setting preview/trialSeconds (60 s by default; from 0.1 s to an hour),
// for a machine slower than the scenes it opens, or a test that cannot wait a minute.
int TrialTimeoutMs();

// Empty when the helper read and drew the scene and ended well, so that it may be read here;
// else one line why it is not ("house.wrl: it crashed the renderer (Segmentation fault)").
// checked is set to the files the helper read, each with its stamp: the Preview reads those
// versions only, so that a file swapped after the trial is not read unchecked.
QString TryScene(const QString& path, CCheckedFiles* checked, int timeoutMs = TrialTimeoutMs());

// The helper's program: in libexec beside bin when installed, else beside the running program.
QString RenderHelperPath();
// Gives the helper process its environment: it ends with us, and draws offscreen.
void SetRenderHelperEnvironment(QProcess& helper);
