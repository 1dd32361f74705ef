/*
 * Builds the texts of a whole tour in place. SetTourKeyTexts first writes the interpolator keys,
 * then the Viewpoint takes the first key's position and orientation, and the clock takes the
 * duration written with as few decimals as read back. The field of view and description are
 * written only when given.
 */
#include "camera/tour_text.h"

#include "geometry/format_number.h"

std::string CycleIntervalText(double duration) {
    // As few digits as read back as the duration given.
    return FormatNumber(duration, DecimalsToReadBack(duration, 0));
}

void SetTourText(const CTourAnimation& animation, const CTourSettings& settings, CTourText& tour) {
    // Reset first, so that optional Viewpoint fields from an earlier fill do not stay when these
    // settings leave them out.
    tour.fields = {};
    SetTourKeyTexts(animation, tour.fields);
    tour.name = settings.name;
    // front() needs at least one key text.
    tour.position = tour.fields.positions.front();
    tour.orientation = tour.fields.orientations.front();
    // As few digits as read back as the duration given.
    tour.cycleInterval = CycleIntervalText(settings.duration);
    CViewpointFields& viewpoint = tour.fields.viewpoint;
    viewpoint.defName = tour.name;
    viewpoint.position = tour.position;
    viewpoint.orientation = tour.orientation;
    if (settings.fieldOfView) {
        tour.fieldOfView = *settings.fieldOfView;
        viewpoint.fieldOfView = tour.fieldOfView;
    }
    if (settings.description) {
        tour.description = *settings.description;
        viewpoint.description = tour.description;
    }
    tour.fields.cycleInterval = tour.cycleInterval;
    tour.fields.loop = settings.loop;
    tour.fields.bind = settings.bind;
}
