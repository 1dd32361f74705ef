/*
 * Draws VRML Box, Cone, Cylinder and Sphere with back faces culled, by making a subclass of each
 * whose GLRender sets solid, counterclockwise shape hints around the base class's own drawing.
 * PrepareSolidPrimitives registers each subclass and overrides the base type's factory, so that a
 * node later made through that type is the subclass. It must run after Coin's classes exist and
 * before a scene is read.
 */
#include "render/solid_primitives.h"

#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoShapeHintsElement.h>
#include <Inventor/misc/SoState.h>
#include <Inventor/nodes/SoSubNode.h>
#include <Inventor/VRMLnodes/SoVRMLBox.h>
#include <Inventor/VRMLnodes/SoVRMLCone.h>
#include <Inventor/VRMLnodes/SoVRMLCylinder.h>
#include <Inventor/VRMLnodes/SoVRMLSphere.h>

namespace {

// Coin makes each primitive's faces counterclockwise seen from outside.
template <class Primitive>
void DrawSolid(Primitive* node, SoGLRenderAction* action) {
    SoState* state = action->getState();
    // The push keeps the hints to this one shape; the pop restores whatever the enclosing graph
    // had set.
    state->push();
    SoShapeHintsElement::set(state, node, SoShapeHintsElement::COUNTERCLOCKWISE, SoShapeHintsElement::SOLID,
                             SoShapeHintsElement::FACE_TYPE_AS_IS);
    // The qualified call skips virtual dispatch; an unqualified one would reach the override again
    // and recurse without end.
    node->Primitive::GLRender(action);
    state->pop();
}

// Each use gives one subclass plus a factory function, Make followed by its name, for
// SoType::overrideType.
#define OVIX_SOLID(Name, Base, Written)                                                     \
    class Name : public Base {                                                                \
        SO_NODE_HEADER(Name);                                                                 \
                                                                                              \
    public:                                                                                   \
        static void initClass() { SO_NODE_INIT_CLASS(Name, Base, Written); }                  \
        Name() { SO_NODE_CONSTRUCTOR(Name); }                                                 \
        void GLRender(SoGLRenderAction* action) override { DrawSolid<Base>(this, action); } \
    };                                                                                        \
    SO_NODE_SOURCE(Name);                                                                     \
    void* Make##Name() { return new Name; }

OVIX_SOLID(CSolidBox, SoVRMLBox, "VRMLBox")
OVIX_SOLID(CSolidCone, SoVRMLCone, "VRMLCone")
OVIX_SOLID(CSolidCylinder, SoVRMLCylinder, "VRMLCylinder")
OVIX_SOLID(CSolidSphere, SoVRMLSphere, "VRMLSphere")

}  // namespace

void PrepareSolidPrimitives() {
    CSolidBox::initClass();
    // initClass comes first so that the subclass type exists before the base type's factory is
    // pointed at it.
    SoType::overrideType(SoVRMLBox::getClassTypeId(), MakeCSolidBox);
    CSolidCone::initClass();
    SoType::overrideType(SoVRMLCone::getClassTypeId(), MakeCSolidCone);
    CSolidCylinder::initClass();
    SoType::overrideType(SoVRMLCylinder::getClassTypeId(), MakeCSolidCylinder);
    CSolidSphere::initClass();
    SoType::overrideType(SoVRMLSphere::getClassTypeId(), MakeCSolidSphere);
}
