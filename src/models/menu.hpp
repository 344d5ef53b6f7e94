#pragma once
// Records of the cashier menu answer.
#include <optional>
#include <string>
#include <vector>

#include "json/json.hpp"

namespace models {

struct ModifierResponse {
    long long id = 0;
    std::string name;
    double priceAdd = 0;
};

struct ModifierGroupResponse {
    long long id = 0;
    std::string name;
    bool isMultiple = false;
    std::vector<ModifierResponse> modifiers;
};

struct ProductResponse {
    long long id = 0;
    std::string name;
    long long categoryId = 0;
    double basePrice = 0;
    std::optional<std::string> imageUrl;
    std::string stockStatus = "available";
    std::optional<long long> estimatedServings;
    std::vector<ModifierGroupResponse> availableModifiers;
};

struct CategoryResponse {
    long long id = 0;
    std::string name;
    std::optional<std::string> icon;
    std::vector<ProductResponse> products;
};

// One ingredient line of a product's recipe with that ingredient's stock.
struct RecipeStock {
    double quantity = 0;
    double currentStock = 0;
    double minStock = 0;
};

struct StockEstimate {
    std::string status = "available";
    std::optional<long long> servings;  // none for a product without recipe
};

// Stock status of a product from its recipe lines: "out" when some ingredient
// cannot cover one whole serving, "low" when every ingredient covers one and some
// ingredient is at or below its minimum, else "available". A line with a quantity
// of zero or less uses nothing and does not limit servings; a negative stock covers
// no serving.
StockEstimate estimateStock(const std::vector<RecipeStock>& lines);

// A menu can hold hundreds of products with thousands of modifier entries, so its
// records are written straight to the output rather than through a JSON tree.
void writeJson(jsonw::Writer& w, const ModifierResponse& m);
void writeJson(jsonw::Writer& w, const ModifierGroupResponse& g);
void writeJson(jsonw::Writer& w, const ProductResponse& p);
void writeJson(jsonw::Writer& w, const CategoryResponse& c);

}  // namespace models
