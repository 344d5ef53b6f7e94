#include "models/menu.hpp"

#include <cmath>

namespace models {

StockEstimate estimateStock(const std::vector<RecipeStock>& lines) {
    StockEstimate e;
    if (lines.empty()) return e;
    std::optional<long long> minimum;
    bool limited = false;
    for (const auto& l : lines) {
        if (!(l.quantity > 0)) continue;  // uses nothing of this ingredient
        limited = true;
        double portions = std::trunc(l.currentStock / l.quantity);
        long long p = portions <= 0 ? 0 : portions > 9e15 ? 9000000000000000LL
                                                           : static_cast<long long>(portions);
        if (p == 0) {
            e.status = "out";
        } else if (l.currentStock <= l.minStock && e.status != "out") {
            e.status = "low";
        }
        if (!minimum || p < *minimum) minimum = p;
    }
    if (!limited) return e;  // nothing in the recipe is consumed: no limit to show
    if (*minimum == 0) e.status = "out";
    e.servings = minimum;
    return e;
}

Json toJson(const ModifierResponse& m) {
    return Json{{"id", m.id}, {"name", m.name}, {"priceAdd", m.priceAdd}};
}

Json toJson(const ModifierGroupResponse& g) {
    Json mods = Json::array();
    for (const auto& m : g.modifiers) mods.push_back(toJson(m));
    return Json{{"id", g.id}, {"name", g.name}, {"isMultiple", g.isMultiple}, {"modifiers", std::move(mods)}};
}

Json toJson(const ProductResponse& p) {
    Json groups = Json::array();
    for (const auto& g : p.availableModifiers) groups.push_back(toJson(g));
    Json j{{"id", p.id}, {"name", p.name}, {"categoryId", p.categoryId}, {"basePrice", p.basePrice}};
    j["imageUrl"] = p.imageUrl ? Json(*p.imageUrl) : Json(nullptr);
    j["stockStatus"] = p.stockStatus;
    j["estimatedServings"] = p.estimatedServings ? Json(*p.estimatedServings) : Json(nullptr);
    j["availableModifiers"] = std::move(groups);
    return j;
}

Json toJson(const CategoryResponse& c) {
    Json products = Json::array();
    for (const auto& p : c.products) products.push_back(toJson(p));
    Json j{{"id", c.id}, {"name", c.name}};
    j["icon"] = c.icon ? Json(*c.icon) : Json(nullptr);
    j["products"] = std::move(products);
    return j;
}

}  // namespace models
