/*
 * Writes ovix-cli's answer for one camera, or for one inverse orientation. The constructor turns
 * the options into ready texts once and picks the solver. AppendCamera formats the camera's
 * numbers into reused strings and hands them to AppendViewpoint, which builds the VRML or X3D
 * line. When only the calculator's plain line is asked for, AppendCamera bypasses the fields and
 * writes a fixed-size line directly.
 */
#include "cli/answer_writer.h"

#include <cmath>

#include "calc/camera_frame.h"
#include "calc/precise_orientation.h"
#include "calc/view_orientation.h"
#include "calc/viewpoint_writer.h"
#include "geometry/format_number.h"

CAnswerWriter::CAnswerWriter(const CCliOptions& options)
    : x3d_(options.x3d),
      centerOfRotation_(options.centerOfRotation),
      decimals_(options.decimals),
      solve_(options.precise ? PreciseOrientation : ViewOrientation),
      description_(options.description) {
    // Any X3D output, other decimals, the precise solver, a field of view or a description sends
    // every answer through AppendViewpoint.
    plain_ = !x3d_ && decimals_ == 2 && !options.precise && !options.fieldOfView && !description_;
    if (options.fieldOfView) fieldOfView_ = FormatNumber(*options.fieldOfView, decimals_);
    // With no aspect given, the orthographic edges are computed for 4:3.
    if (options.ortho) orthoEdges_ = OrthoEdges(*options.ortho, options.aspect.value_or(4.0 / 3.0), decimals_);
    if (options.nearDistance) near_ = FormatNumber(*options.nearDistance, decimals_);
    if (options.farDistance) far_ = FormatNumber(*options.farDistance, decimals_);
    viewAll_ = options.viewAll;
}

void CAnswerWriter::AppendViewpoint(std::string& out, std::string_view position,
                                    std::string_view orientation, std::string_view target,
                                    const CLineNames* names) const {
    CViewpointFields fields;
    fields.position = position;
    fields.orientation = orientation;
    if (fieldOfView_) fields.fieldOfView = *fieldOfView_;
    if (description_) fields.description = *description_;
    // The orthographic edges take the field-of-view slot, so they replace any --fov text set
    // above.
    if (orthoEdges_) {
        fields.ortho = true;
        fields.fieldOfView = *orthoEdges_;
    }
    if (near_) fields.nearDistance = *near_;
    if (far_) fields.farDistance = *far_;
    fields.viewAll = viewAll_;
    // Set after --description, so a batch line's own names override it.
    if (names != nullptr) {
        if (names->defName) fields.defName = *names->defName;
        if (names->description) fields.description = *names->description;
    }
    if (x3d_) {
        // target is empty unless centerOfRotation was asked for, and only X3D writes it.
        if (centerOfRotation_) fields.centerOfRotation = target;
        AppendX3dViewpoint(out, fields);
    } else {
        AppendVrmlViewpoint(out, fields);
    }
    out += '\n';
}

void CAnswerWriter::AppendCamera(std::string& out, const CVector3& position, const CVector3& target,
                                 const CVector3& up, const CLineNames* names) {
    // A line with its own names needs the fields, so only a line without them takes the plain
    // path. The line buffer holds the longest plain Viewpoint and its line break.
    if (plain_ && (names == nullptr || (!names->defName && !names->description))) {
        char line[kMaxPlainVrmlViewpoint + 1];
        char* const end = WritePlainVrmlViewpoint(line, position, ViewOrientation(position, target, up));
        *end = '\n';
        out.append(line, static_cast<std::size_t>(end + 1 - line));
        return;
    }
    position_.clear();
    position.AppendFormat(position_, decimals_);
    orientation_.clear();
    solve_(position, target, up).AppendFormat(orientation_, decimals_);
    target_.clear();
    if (centerOfRotation_) target.AppendFormat(target_, decimals_);
    AppendViewpoint(out, position_, orientation_, target_, names);
}

std::string_view CAnswerWriter::AppendInverse(std::string& out, const CAxisAngle& orientation) const {
    if (!HasAxis(orientation)) return "the axis has zero length";
    // An infinite turn has no direction: it would be written as nan.
    if (!std::isfinite(orientation.angle)) return "the angle is not a finite number";
    const CCameraFrame frame = CameraFrame(orientation);
    out += "direction ";
    frame.direction.AppendFormat(out, decimals_);
    out += " up ";
    frame.up.AppendFormat(out, decimals_);
    out += '\n';
    return {};
}
