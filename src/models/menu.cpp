/*
 * Works out how many servings a product's stock allows and its stock status, and writes menu
 * responses as nested JSON through jsonw::Writer. The category writer calls the product writer,
 * which calls the group writer, which calls the modifier writer. Members appear in the order the
 * calls add them.
 */
#include "models/menu.hpp"

#include <cmath>

namespace models {

// Servings is the smallest number of whole portions over the recipe lines. Stock 10 with quantity
// 3 gives 3, and a second line with stock 1 and quantity 2 gives 0, so servings is 0 and status
// "out". "low" marks stock at or below minStock and never overrides "out". An empty recipe returns
// the default estimate.
StockEstimate estimateStock(const std::vector<RecipeStock>& lines) {
    StockEstimate e;
    if (lines.empty()) return e;
    std::optional<long long> minimum;
    bool limited = false;
    for (const auto& l : lines) {
        // !(q > 0) also skips a NaN quantity.
        if (!(l.quantity > 0)) continue;  // uses nothing of this ingredient
        limited = true;
        double portions = std::trunc(l.currentStock / l.quantity);
        // Clamping at 9e15 keeps the cast inside long long range.
        long long p = portions <= 0 ? 0 : portions > 9e15 ? 9000000000000000LL
                                                           : static_cast<long long>(portions);
        if (p == 0) {
            e.status = "out";
        } else if (l.currentStock <= l.minStock && e.status != "out") {
            e.status = "low";
        }
        if (!minimum || p < *minimum) minimum = p;
    }
    // Reached when every line has a zero or negative quantity, leaving the default estimate.
    if (!limited) return e;  // nothing in the recipe is consumed: no limit to show
    if (*minimum == 0) e.status = "out";
    e.servings = minimum;
    return e;
}

void writeJson(jsonw::Writer& w, const ModifierResponse& m) {
    w.beginObject().field("id", m.id).field("name", m.name).field("priceAdd", m.priceAdd).endObject();
}

void writeJson(jsonw::Writer& w, const ModifierGroupResponse& g) {
    w.beginObject().field("id", g.id).field("name", g.name).field("isMultiple", g.isMultiple);
    w.key("modifiers").beginArray();
    for (const auto& m : g.modifiers) writeJson(w, m);
    w.endArray().endObject();
}

void writeJson(jsonw::Writer& w, const ProductResponse& p) {
    w.beginObject()
        .field("id", p.id)
        .field("name", p.name)
        .field("categoryId", p.categoryId)
        .field("basePrice", p.basePrice)
        .field("imageUrl", p.imageUrl)
        .field("stockStatus", p.stockStatus)
        .field("estimatedServings", p.estimatedServings);
    w.key("availableModifiers").beginArray();
    for (const auto& g : p.availableModifiers) writeJson(w, g);
    w.endArray().endObject();
}

void writeJson(jsonw::Writer& w, const CategoryResponse& c) {
    w.beginObject().field("id", c.id).field("name", c.name).field("icon", c.icon);
    w.key("products").beginArray();
    for (const auto& p : c.products) writeJson(w, p);
    w.endArray().endObject();
}

}  // namespace models
