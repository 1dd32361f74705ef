#include "scene/vrml97/x3d4_materials.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

#include "scene/vrml97/vrml97_nodes.h"

namespace {

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ','; }

// A field's written numbers, when it holds exactly `count` plain ones.
std::optional<std::vector<double>> Numbers(const CNode& node, std::string_view name, std::size_t count) {
    const auto it = std::find_if(node.values.begin(), node.values.end(),
                                 [&](const auto& value) { return value.first == name; });
    if (it == node.values.end()) return std::nullopt;
    std::vector<double> out;
    const std::string& text = it->second;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsSeparator(text[i])) ++i;
        if (i == text.size()) break;
        std::size_t end = i;
        while (end < text.size() && !IsSeparator(text[end])) ++end;
        double number = 0;
        const auto [stop, why] = std::from_chars(text.data() + i, text.data() + end, number);
        if (why != std::errc() || stop != text.data() + end) return std::nullopt;
        out.push_back(number);
        i = end;
    }
    if (out.size() != count) return std::nullopt;
    return out;
}

std::string Spelled(const std::vector<double>& numbers) {
    std::string out;
    for (const double n : numbers) {
        char buffer[32];
        const auto [end, why] = std::to_chars(buffer, buffer + sizeof buffer, n, std::chars_format::general, 6);
        (void)why;
        if (!out.empty()) out += ' ';
        out.append(buffer, end);
    }
    return out;
}

// Keeps the fields named in `kept` (renamed as each pair says) and drops the others, which
// VRML97's Material does not have; the writer names none of them, they are translated here.
void KeepFields(CNode& node, std::initializer_list<std::pair<std::string_view, std::string_view>> kept) {
    std::vector<std::pair<std::string, std::string>> out;
    for (auto& [name, value] : node.values) {
        for (const auto& [from, to] : kept) {
            if (name == from) out.emplace_back(std::string(to), std::move(value));
        }
    }
    node.values = std::move(out);
}

void Set(CNode& node, std::string_view name, std::string value) {
    std::erase_if(node.values, [&](const auto& v) { return v.first == name; });
    node.values.emplace_back(std::string(name), std::move(value));
}

bool IsMaterial(std::string_view type) {
    return type == "Material" || type == "UnlitMaterial" || type == "PhysicalMaterial";
}

std::string FieldOf(const CNode& child, bool xml) {
    if (!child.field.empty() || !xml) return child.field;
    return IsMaterial(child.type) ? "material" : std::string(DefaultContainerField(child.type));
}

// Takes the material's texture in `field` out of it; null when it has none there.
std::unique_ptr<CNode> TakeTexture(CNode& material, std::string_view field) {
    for (auto it = material.children.begin(); it != material.children.end(); ++it) {
        if ((*it)->field != field) continue;
        std::unique_ptr<CNode> texture = std::move(*it);
        material.children.erase(it);
        return texture;
    }
    return nullptr;
}

// PhysicalMaterial as the Phong Material that looks nearest to it. A physically based browser
// lights in linear light and shows the result in sRGB, which lifts and greys the lit colours: a
// dielectric's diffuse colour of 0.38 base + 0.24 and a metal's of 0.25 base + 0.09 match
// view3dscene's pictures under a headlight within a few levels. The highlight is a dielectric's
// white at 4 % or a metal's own colour, sharper and stronger the smoother the material.
void AsPhong(CNode& material) {
    const auto base = Numbers(material, "baseColor", 3).value_or(std::vector<double>{1, 1, 1});
    const double metallic = std::clamp(Numbers(material, "metallic", 1).value_or(std::vector<double>{1})[0], 0.0, 1.0);
    const double roughness =
        std::clamp(Numbers(material, "roughness", 1).value_or(std::vector<double>{1})[0], 0.0, 1.0);
    KeepFields(material, {{"emissiveColor", "emissiveColor"}, {"transparency", "transparency"}});
    std::vector<double> diffuse(3), specular(3);
    for (int i = 0; i < 3; ++i) {
        const double b = std::clamp(base[i], 0.0, 1.0);
        diffuse[i] = (0.38 * b + 0.24) * (1.0 - metallic) + (0.25 * b + 0.09) * metallic;
        const double f0 = 0.04 * (1.0 - metallic) + b * metallic;
        specular[i] = f0 * (1.0 - roughness * roughness);
    }
    Set(material, "diffuseColor", Spelled(diffuse));
    Set(material, "specularColor", Spelled(specular));
    Set(material, "shininess", Spelled({std::clamp(1.0 - roughness, 0.0, 1.0)}));
}

void TranslateAppearance(CNode& appearance, bool xml) {
    CNode* material = nullptr;
    for (auto& child : appearance.children) {
        if (child->use.empty() && IsMaterial(child->type) && FieldOf(*child, xml) == "material") {
            material = child.get();
        }
    }
    if (material == nullptr) return;
    const bool hasTexture = std::any_of(appearance.children.begin(), appearance.children.end(), [&](const auto& c) {
        return c.get() != material && FieldOf(*c, xml) == "texture";
    });
    // An Appearance's own texture wins; the material's is then left for the writer to name.
    const std::string_view textureField = material->type == "UnlitMaterial"      ? "emissiveTexture"
                                          : material->type == "PhysicalMaterial" ? "baseTexture"
                                                                                 : "diffuseTexture";
    std::unique_ptr<CNode> texture = hasTexture ? nullptr : TakeTexture(*material, textureField);
    if (material->type == "UnlitMaterial") {
        const std::string glow = Spelled(Numbers(*material, "emissiveColor", 3).value_or(std::vector<double>{1, 1, 1}));
        KeepFields(*material, {{"transparency", "transparency"}});
        Set(*material, "emissiveColor", glow);
        Set(*material, "diffuseColor", "0 0 0");
        Set(*material, "ambientIntensity", "0");
    } else if (material->type == "PhysicalMaterial") {
        AsPhong(*material);
    }
    const bool unlit = material->type == "UnlitMaterial";
    material->type = "Material";
    if (xml && material->field.empty()) material->field = "material";
    if (texture == nullptr) return;
    texture->field = "texture";
    if (unlit) {
        // A texture with no Material is drawn as it is, unlit: VRML97's only unlit texture.
        std::erase_if(appearance.children, [&](const auto& c) { return c.get() == material; });
    }
    appearance.children.push_back(std::move(texture));
}

void Walk(CNode& node, bool xml, int depth) {
    if (depth > 10000) return;  // the reader bounds nesting well below this
    if (node.use.empty() && node.type == "Appearance") TranslateAppearance(node, xml);
    for (auto& child : node.children) Walk(*child, xml, depth + 1);
}

}  // namespace

void TranslateX3d4Materials(CNode& root, bool xml) { Walk(root, xml, 0); }
