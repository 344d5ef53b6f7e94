/*
 * Builds the whole cashier menu as one JSON response. It reads active categories, active products,
 * recipe lines joined to ingredient stock, and modifier links, using four queries on one
 * connection. The rows are assembled in memory, products are attached to their categories through
 * an id-to-pointer map, and the result is written with a streaming JSON writer as raw text.
 */
#include "api/product_handler.hpp"

#include <unordered_map>

#include "models/menu.hpp"

namespace api {

using models::CategoryResponse;
using models::ModifierGroupResponse;
using models::ProductResponse;

// Four queries whatever the menu size: categories, products, every recipe line and
// every modifier link, joined here by product id.
http::Response ProductHandler::GetAllWithStock(http::Request&) {
    // One connection is held for every query of the request.
    auto c = DB.acquire();
    // Any query or row-stepping failure ends the request with 500 and the error message as plain
    // text.
    auto fail = [](const Error& e) { return http::Response::text(500, e.message); };

    std::vector<CategoryResponse> categories;
    auto st = c->query("SELECT id, name, icon FROM Category WHERE isActive = 1 ORDER BY sortOrder");
    if (!st) return fail(st.error());
    if (auto r = st->forEach([&](const db::Stmt& s) {
            // The empty product list is filled later, when products are moved into their category.
            categories.push_back(CategoryResponse{s.getInt(0), s.getText(1), s.getOptText(2), {}});
        });
        !r)
        return fail(r.error());

    std::vector<ProductResponse> products;
    st = c->query("SELECT id, name, categoryId, basePrice, imageUrl FROM Product WHERE isActive = 1");
    if (!st) return fail(st.error());
    if (auto r = st->forEach([&](const db::Stmt& s) {
            ProductResponse p;
            p.id = s.getInt(0);
            p.name = s.getText(1);
            p.categoryId = s.getInt(2);
            p.basePrice = s.getDouble(3);
            p.imageUrl = s.getOptText(4);
            products.push_back(std::move(p));
        });
        !r)
        return fail(r.error());

    // With no active products, the recipe and modifier queries are skipped and categories are
    // returned with empty product lists.
    if (!products.empty()) {
        std::unordered_map<long long, std::vector<models::RecipeStock>> recipes;
        st = c->query(
            "SELECT pr.productId, pr.quantity, i.currentStock, i.minStock FROM ProductRecipe pr "
            "JOIN Ingredient i ON i.id = pr.ingredientId");
        if (!st) return fail(st.error());
        // The query has no filter, so recipe lines of inactive products are loaded too; only
        // active product ids are looked up later.
        if (auto r = st->forEach([&](const db::Stmt& s) {
                recipes[s.getInt(0)].push_back({s.getDouble(1), s.getDouble(2), s.getDouble(3)});
            });
            !r)
            return fail(r.error());

        // Per product: its groups in order of first appearance, modifiers in row order.
        std::unordered_map<long long, std::vector<ModifierGroupResponse>> groups;
        st = c->query(
            "SELECT m.id, m.name, m.groupId, g.name, g.isMultiple, m.priceAdd, pm.productId "
            "FROM Modifier m JOIN ModifierGroup g ON g.id = m.groupId "
            "JOIN ProductModifier pm ON pm.modifierId = m.id WHERE m.isActive = 1");
        if (!st) return fail(st.error());
        if (auto r = st->forEach([&](const db::Stmt& s) {
                // The product id, column 6, selects the list; the group id, column 2, selects or
                // creates a group within it.
                auto& list = groups[s.getInt(6)];
                long long gid = s.getInt(2);
                ModifierGroupResponse* g = nullptr;
                // This is a linear scan of the product's groups. For example, rows for one product
                // with groups 2, 3, 2 yield [group 2 with two modifiers, group 3].
                for (auto& existing : list)
                    if (existing.id == gid) g = &existing;
                if (!g) {
                    list.push_back(ModifierGroupResponse{gid, s.getText(3), s.getBool(4), {}});
                    // The pointer is used only within this row, so a later reallocation of the
                    // list leaves no stale pointer behind.
                    g = &list.back();
                }
                g->modifiers.push_back({s.getInt(0), s.getText(1), s.getDouble(5)});
            });
            !r)
            return fail(r.error());

        // The pointers stay valid because categories is never resized after this point.
        std::unordered_map<long long, CategoryResponse*> byId;
        for (auto& cat : categories) byId[cat.id] = &cat;
        for (auto& p : products) {
            if (auto it = recipes.find(p.id); it != recipes.end()) {
                // Products without recipe lines skip the estimate and keep the default stockStatus
                // and estimatedServings of ProductResponse.
                auto e = models::estimateStock(it->second);
                p.stockStatus = e.status;
                p.estimatedServings = e.servings;
            }
            if (auto it = groups.find(p.id); it != groups.end()) p.availableModifiers = std::move(it->second);
            // A product is moved into its category only when that category was loaded; products of
            // inactive or unknown categories are left out of the response.
            if (auto it = byId.find(p.categoryId); it != byId.end())
                it->second->products.push_back(std::move(p));
        }
    }

    jsonw::Writer out;
    out.beginArray();
    for (const auto& cat : categories) models::writeJson(out, cat);
    out.endArray();
    // The JSON body ends with a newline.
    out.text() += '\n';
    return http::Response::rawJson(200, std::move(out.text()));
}

}  // namespace api
