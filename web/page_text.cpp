/*
 * Builds the whole index.html as one string: a head with the generator marker and style sheet, the
 * view element, one button per Viewpoint and per tour, then the scene data as JSON and the script
 * that reads it. HtmlText escapes what goes into markup and attributes, JsonString what goes into
 * the data block, and Number writes each double. PageData gathers the data object, and PageHtml
 * joins everything. The script finds its parts by the ids ovix-view, ovix-buttons, ovix-line and
 * ovix-data and by the data-viewpoint and data-tour attributes, so both sides must keep these in
 * step.
 */
#include "web/page_text.h"

#include <charconv>
#include <cstdio>

// PageHtml writes this text verbatim into each page's head, so anything that looks for it must
// match it byte for byte.
const char kPageGenerator[] = "<meta name=\"generator\" content=\"ovix-cli --web\">";

namespace {

// Shortest text that reads back to the same double, whatever the locale.
std::string Number(double value) {
    char text[32];
    // to_chars with no format gives the shortest form that reads back exactly: 0.1 gives "0.1" and
    // 1e21 gives "1e+21". On failure the result is "0", so the JSON stays well formed.
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : "0";
}

// A JSON string that is also safe inside a <script> element: no "</script>" can close it.
std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Quote and backslash get a backslash in front. Bytes at or above 0x80 fall through to the
        // copy below, so UTF-8 passes through whole.
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || c == '<' || c == '>' || c == '&') {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Escapes the five characters that matter in HTML text and in double- or single-quoted attributes,
// so one output serves both, such as a selector inside data-viewpoint="...".
std::string HtmlText(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// Writes the object the script parses, in vector order with commas only between items. An empty
// page gives {"scene":"s.x3d","transitions":false,"viewpoints":[],"tours":[]}.
std::string PageData(const CPageText& page) {
    std::string out = "{\"scene\":" + JsonString(page.sceneUrl) +
                      ",\"transitions\":" + (page.transitions ? "true" : "false") + ",\"viewpoints\":[";
    for (std::size_t i = 0; i < page.viewpoints.size(); ++i) {
        const CPageViewpoint& v = page.viewpoints[i];
        if (i > 0) out += ",";
        out += "{\"selector\":" + JsonString(v.selector) + ",\"label\":" + JsonString(v.label);
        // An undrawn Viewpoint gets no position key. The script reads that as having no place in
        // the world: it skips the Viewpoint when choosing the first view and refuses to bind it.
        if (v.drawn) {
            out += ",\"position\":[" + Number(v.position[0]) + "," + Number(v.position[1]) + "," +
                   Number(v.position[2]) + "],\"orientation\":[" + Number(v.orientation[0]) + "," +
                   Number(v.orientation[1]) + "," + Number(v.orientation[2]) + "," + Number(v.orientation[3]) +
                   "],\"fieldOfView\":" + Number(v.fieldOfView);
            // Present only for an OrthoViewpoint. Its presence makes the script bind an
            // OrthoViewpoint helper and turn the height h into a field of view from -h/2 to h/2.
            if (v.orthoHeight) out += ",\"orthoHeight\":" + Number(*v.orthoHeight);
        }
        out += "}";
    }
    out += "],\"tours\":[";
    for (std::size_t i = 0; i < page.tours.size(); ++i) {
        if (i > 0) out += ",";
        out += "{\"name\":" + JsonString(page.tours[i].name) + ",\"selector\":" + JsonString(page.tours[i].selector) + "}";
    }
    return out + "]}";
}

// The page's script: loads the scene, shows each Viewpoint from the camera ovix-cli computed for
// it (so that the page shows what the listing and --render say), and plays the tours through the
// scene's own nodes.
const char kScript[] = R"js(
(() => {
  "use strict";
  const data = JSON.parse(document.getElementById("ovix-data").textContent);
  const canvas = document.getElementById("ovix-view");
  const line = document.getElementById("ovix-line");
  const say = (text) => { line.textContent = text; };
  const ovix = { viewpoints: data.viewpoints.map((v) => v.selector), bound: null };
  window.ovix = ovix;
  const fromFile = location.protocol === "file:";
  const served = "This page loads its parts in a way browsers refuse from a file: serve its folder with " +
                 "'ovix-cli --serve FOLDER' and open the address it prints.";
  if (fromFile) say(served);
  const browser = X3D.getBrowser(canvas);
  const frame = () => new Promise((done) => requestAnimationFrame(() => done()));
  const frames = async (count) => { for (let i = 0; i < count; ++i) await frame(); };
  const cameras = new Map(data.viewpoints.map((v) => [v.selector, v]));
  let scene = null;
  const helpers = {};  // two cameras of each kind, bound in turn, so that each bind is a change
  let turn = 0;
  // The bound NavigationInfo says how the camera moves to a newly bound Viewpoint.
  const setTransition = (node) => {
    const navigation = browser.getActiveNavigationInfo && browser.getActiveNavigationInfo();
    if (navigation) navigation._transitionType = new X3D.MFString(data.transitions ? "LINEAR" : "TELEPORT");
    const inner = node.getValue ? node.getValue() : null;
    if (data.transitions && inner && inner.setVRMLTransition) inner.setVRMLTransition(true);
  };
  const settle = async () => {
    await frames(2);
    if (!data.transitions) return;
    const navigation = browser.getActiveNavigationInfo && browser.getActiveNavigationInfo();
    const seconds = navigation ? navigation._transitionTime.getValue() : 1;
    await new Promise((done) => setTimeout(done, seconds * 1000 + 50));
    await frames(2);
  };
  const buttons = (attribute, value, pressed) => {
    for (const button of document.querySelectorAll("#ovix-buttons button")) {
      button.setAttribute("aria-pressed", button.getAttribute(attribute) === value && pressed ? "true" : "false");
    }
  };
  ovix.bind = async (selector) => {
    await ready;
    const camera = cameras.get(String(selector));
    if (!camera) throw new Error("no Viewpoint " + selector);
    if (!camera.position) throw new Error("Viewpoint " + selector + " has no place in the world");
    const kind = camera.orthoHeight ? "OrthoViewpoint" : "Viewpoint";
    const node = helpers[kind][turn ^= 1];
    node.position = new X3D.SFVec3f(...camera.position);
    node.orientation = new X3D.SFRotation(...camera.orientation);
    if (camera.orthoHeight) {
      const half = camera.orthoHeight / 2;
      node.fieldOfView = new X3D.MFFloat(-half, -half, half, half);
    } else {
      node.fieldOfView = camera.fieldOfView;
    }
    node.description = camera.label;
    setTransition(node);
    node.set_bind = true;
    await settle();
    ovix.bound = camera.selector;
    buttons("data-viewpoint", camera.selector, true);
    say(camera.label);
  };
  const tourNodes = (name) => {
    const named = (suffix) => scene.getNamedNode(name + suffix);
    return { viewpoint: named(""), clock: named("Clock"), position: named("Position"), orientation: named("Orientation") };
  };
  const bindTour = (tour, nodes) => {
    setTransition(nodes.viewpoint);
    nodes.viewpoint.set_bind = true;
    ovix.bound = tour.selector || null;
    buttons("data-tour", tour.name, true);
  };
  ovix.tourAt = async (name, fraction) => {
    await ready;
    const tour = data.tours.find((t) => t.name === name);
    if (!tour) throw new Error("no tour " + name);
    const nodes = tourNodes(name);
    nodes.clock.enabled = false;
    nodes.position.set_fraction = fraction;
    nodes.orientation.set_fraction = fraction;
    bindTour(tour, nodes);
    await settle();
    say(name + " at " + fraction);
  };
  const play = async (name) => {
    await ready;
    const tour = data.tours.find((t) => t.name === name);
    const nodes = tourNodes(name);
    nodes.position.set_fraction = 0;
    nodes.orientation.set_fraction = 0;
    bindTour(tour, nodes);
    nodes.clock.stopTime = 0;
    nodes.clock.startTime = browser.currentTime;
    nodes.clock.enabled = true;
    say(name);
  };
  const ready = (async () => {
    await browser.loadURL(new X3D.MFString(data.scene));
    scene = browser.currentScene;
    // An OrthoViewpoint only where one is needed: a VRML97 scene has none.
    const kinds = data.viewpoints.some((v) => v.orthoHeight) ? ["Viewpoint", "OrthoViewpoint"] : ["Viewpoint"];
    for (const kind of kinds) {
      helpers[kind] = [scene.createNode(kind), scene.createNode(kind)];
      for (const node of helpers[kind]) scene.rootNodes.push(node);
    }
    await frames(2);
  })();
  ovix.ready = ready.then(async () => {
    const first = data.viewpoints.find((v) => v.position);
    if (first) await ovix.bind(first.selector);
    else say("No Viewpoint of this scene has a place in the world.");
  });
  ovix.ready.catch((error) => say((fromFile ? served + " " : "") + "The scene could not be shown: " + error));
  for (const button of document.querySelectorAll("#ovix-buttons button[data-viewpoint]")) {
    button.addEventListener("click", () => ovix.bind(button.dataset.viewpoint).catch((e) => say(String(e))));
  }
  for (const button of document.querySelectorAll("#ovix-buttons button[data-tour]")) {
    button.addEventListener("click", () => play(button.dataset.tour).catch((e) => say(String(e))));
  }
})();
)js";

}  // namespace

std::string PageHtml(const CPageText& page) {
    // Width and height size the view and cap the height of the button column, so a long list
    // scrolls beside the view instead of growing past it.
    const std::string width = std::to_string(page.width), height = std::to_string(page.height);
    // The runtime's script is loaded from x_ite/x_ite.min.js relative to the page. The title is
    // escaped both times it appears.
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n" + std::string(kPageGenerator) +
        "\n<title>" + HtmlText(page.title) + "</title>\n<link rel=\"icon\" href=\"data:,\">\n"
        "<script src=\"x_ite/x_ite.min.js\"></script>\n"
        "<style>\n"
        "body { margin: 16px; font: 14px sans-serif; background: #f4f4f4; color: #222; }\n"
        "h1 { font-size: 18px; margin: 0 0 12px; }\n"
        "#ovix-page { display: flex; gap: 16px; align-items: flex-start; }\n"
        "#ovix-view { width: " + width + "px; height: " + height + "px; display: block; flex: none; }\n"
        "#ovix-buttons { display: flex; flex-direction: column; gap: 4px; max-height: " + height + "px; overflow-y: auto; }\n"
        "#ovix-buttons button { text-align: left; padding: 4px 10px; }\n"
        "#ovix-buttons button[aria-pressed=true] { font-weight: bold; }\n"
        "#ovix-buttons h2 { font-size: 14px; margin: 8px 0 2px; }\n"
        "#ovix-line { margin-top: 8px; min-height: 1.2em; }\n"
        "</style>\n</head>\n<body>\n<h1>" + HtmlText(page.title) + "</h1>\n<div id=\"ovix-page\">\n"
        "<x3d-canvas id=\"ovix-view\" splashScreen=\"false\" contextMenu=\"false\" notifications=\"false\""
        " timings=\"false\"></x3d-canvas>\n<div id=\"ovix-buttons\">\n<h2>Viewpoints</h2>\n";
    // Each button's data-viewpoint holds the selector the script passes to ovix.bind. An undrawn
    // Viewpoint's button is disabled, matching data that gives it no camera.
    for (const CPageViewpoint& v : page.viewpoints) {
        out += "<button type=\"button\" data-viewpoint=\"" + HtmlText(v.selector) + "\"" + (v.drawn ? "" : " disabled") +
               ">" + HtmlText(v.label) + "</button>\n";
    }
    // The Tours heading appears only when there is a tour. Each tour button holds the tour's name,
    // which the script also uses to find the tour's Clock, Position and Orientation nodes.
    if (!page.tours.empty()) out += "<h2>Tours</h2>\n";
    for (const CPageTour& t : page.tours) {
        out += "<button type=\"button\" data-tour=\"" + HtmlText(t.name) + "\">" + HtmlText(t.name) + "</button>\n";
    }
    // The data sits in a script of type application/json, which the browser does not run, and
    // JsonString keeps it from closing that element early. The code script comes after the markup,
    // so its queries find the buttons.
    out += "</div>\n</div>\n<p id=\"ovix-line\"></p>\n<script type=\"application/json\" id=\"ovix-data\">" +
           PageData(page) + "</script>\n<script>" + kScript + "</script>\n</body>\n</html>\n";
    return out;
}
