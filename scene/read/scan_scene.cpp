/*
 * Picks the scanner that fits the encoding, and formats its error: read failures and non-scenes
 * carry no place, while syntax errors carry a line and column.
 */
#include "scene/read/scan_scene.h"

#include "scene/read/classic_scanner.h"
#include "scene/read/x3d_xml.h"

bool ScanScene(CByteSource& source, CSceneEncoding encoding, CSceneEvents& events, CScanError& error) {
    if (encoding == CSceneEncoding::kX3dXml) return ScanX3dXml(source, events, error);
    return ScanClassic(source, encoding, events, error);
}

std::string ScanErrorText(const CScanError& error) {
    // These two errors have no place to show, so only the message follows.
    if (error.readFailed || error.notAScene) return ": " + error.message;
    return ":" + std::to_string(error.at.line) + ":" + std::to_string(error.at.column) + ": " + error.message;
}
