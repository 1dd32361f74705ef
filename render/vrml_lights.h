// VRML97's lights on Coin's scene graph. VRML97 lets a PointLight or SpotLight light every shape
// within its radius, wherever it stands, and a DirectionalLight its whole group; Coin lights only
// what is drawn after a light, inside the same group. Once a scene is read, its lights are put
// where Coin then lights what VRML97 says.
#pragma once

#include <memory>

class SoSeparator;

// The lights of one scene, as long as it is drawn: owned by whoever shows the scene.
class CVrmlLights {
public:
    // Once, after SoDB::init and before the first scene is read: Coin then makes each Shape it
    // reads one that can be drawn without the lights out of its reach.
    static void Prepare();
    // Moves each DirectionalLight to the start of its group, and stands in for each PointLight
    // and SpotLight (PROTO bodies and Inlines included) by one at its world place at the start of
    // scene, which then lights only the shapes whose box reaches within its radius.
    explicit CVrmlLights(SoSeparator* scene);
    CVrmlLights(const CVrmlLights&) = delete;
    CVrmlLights& operator=(const CVrmlLights&) = delete;
    ~CVrmlLights();

    struct CState;

private:
    static void Gather(CState& state);
    std::unique_ptr<CState> m_state;
};
