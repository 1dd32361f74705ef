// An X3D scene as read, before it is written out as VRML97: each node with its data fields as
// written (XML attribute text undecoded) and its child nodes, each naming the field it was
// given in.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

struct CNode {
    std::string type, def, use;  // use: this stands for "USE name"
    std::string field;           // the parent's field it was given in (classic), or containerField
    std::vector<std::pair<std::string, std::string>> values;  // data fields as written
    std::vector<std::unique_ptr<CNode>> children;
};
