// Requests per second of the cashier menu (GET /api/products) on the seeded demo menu
// and on a large menu of 300 products with 1,500 recipe lines.
#include <fmt/format.h>

#include "bench_common.hpp"

namespace {

// Grows the menu to 300 products and 1,500 recipe lines (five or six lines per new
// product over 60 new ingredients), every new product offering the eleven seeded
// modifiers.
void growMenu(db::Database& d) {
    auto c = d.acquire();
    auto tx = c->beginImmediate();
    if (!tx) throw std::runtime_error(tx.error().message);
    for (int i = 0; i < 60; ++i)
        (void)c->execute("INSERT INTO Ingredient (name, unit, currentStock, minStock) VALUES (?, 'gram', ?, 100)",
                         fmt::format("Bahan {}", i), 1000.0 + i * 37);
    long long firstIngredient = **c->scalarInt("SELECT MIN(id) FROM Ingredient WHERE name LIKE 'Bahan %'");
    long long products = **c->scalarInt("SELECT COUNT(*) FROM Product");
    long long lines = **c->scalarInt("SELECT COUNT(*) FROM ProductRecipe");
    long long newProducts = 300 - products;
    long long extra = 1500 - lines - newProducts * 5;  // products that get a sixth line
    for (long long n = 0; n < newProducts; ++n) {
        (void)c->execute("INSERT INTO Product (name, categoryId, basePrice) VALUES (?, ?, ?)",
                         fmt::format("Menu {}", n), 1 + n % 5, 15000.0 + n * 100);
        long long pid = c->lastInsertId();
        for (int k = 0; k < (n < extra ? 6 : 5); ++k)
            (void)c->execute("INSERT INTO ProductRecipe (productId, ingredientId, quantity) VALUES (?, ?, ?)", pid,
                             firstIngredient + (n * 7 + k * 11) % 60, 5.0 + k);
        (void)c->execute("INSERT INTO ProductModifier (productId, modifierId) SELECT ?, id FROM Modifier", pid);
    }
    if (auto r = tx->commit(); !r) throw std::runtime_error(r.error().message);
}

long long count(db::Database& d, const char* table) {
    auto c = d.acquire();
    return **c->scalarInt(std::string("SELECT COUNT(*) FROM ") + table);
}

}  // namespace

int main() {
    FILE* out = bench::figuresStream();
    bench::ScratchServer s;
    auto measure = [&](const char* label) {
        auto& d = s.app->database();
        bench::runWrk(s.port, "/api/products", 10, 2);  // warm-up
        auto r = bench::runWrk(s.port, "/api/products", 10, 10);
        fmt::print(out, "{:12} products={:3} recipe lines={:4}  requests/s={:8.0f}  p99={}{}\n", label,
                   count(d, "Product"), count(d, "ProductRecipe"), r.requestsPerSecond, r.p99,
                   r.errors.empty() ? "" : "  non-2xx=" + r.errors);
        std::fflush(out);
    };
    measure("seeded menu");
    growMenu(s.app->database());
    measure("large menu");
}
