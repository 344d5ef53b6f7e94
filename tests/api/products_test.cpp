// The cashier menu on the seeded demo shop, and its stock rules on changed stock.
#include <gtest/gtest.h>

#include "support/harness.hpp"

namespace {

using namespace testing_support;

// Each test gets a new fixture and so a new TestServer. Changes made through sql() and setStock()
// last only for that test, and every check reads the menu back over HTTP after the change.
class ProductsTest : public ::testing::Test {
protected:
    TestServer server;

    // Runs the text as a script, so several semicolon-separated statements can go in one call. A
    // failing ASSERT here only returns from this helper: gtest marks the test failed, but the test
    // body goes on.
    void sql(const std::string& statement) {
        auto c = server.app().database().acquire();
        auto r = c->execScript(statement);
        ASSERT_TRUE(r) << statement << ": " << r.error().message;
    }
    // Status and content type are EXPECTs, so a wrong answer is reported, but its body is still
    // parsed and returned to the caller.
    JsonObj menu() {
        auto r = request(server.port(), "GET", "/api/products");
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.header("Content-Type"), "application/json");
        return r.json();
    }
    // The product of that name anywhere in the menu, or null.
    static JsonObj product(const JsonObj& m, const std::string& name) {
        // Walks the categories in menu order and returns the first product with a matching name.
        // The nullptr becomes a JSON null, which callers test with is_null().
        for (const auto& c : m)
            for (const auto& p : c["products"])
                if (p["name"] == name) return p;
        return nullptr;
    }
    // A negative minStock, the default, leaves the minimum as it is. Any value of 0 or more,
    // including 0, overwrites it.
    void setStock(const std::string& ingredient, double stock, double minStock = -1) {
        auto c = server.app().database().acquire();
        ASSERT_TRUE(c->execute("UPDATE Ingredient SET currentStock = ? WHERE name = ?", stock, ingredient));
        if (minStock >= 0) {
            ASSERT_TRUE(c->execute("UPDATE Ingredient SET minStock = ? WHERE name = ?", minStock, ingredient));
        }
    }
};

// Category order is compared exactly. A category with no products must come back as an empty
// array, not as a missing member.
TEST_F(ProductsTest, SeededMenuByCategoryWithStockAndModifiers) {
    auto m = menu();
    std::vector<std::string> names;
    for (const auto& c : m) names.push_back(c["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"Food", "Kopi", "Non-Kopi", "Dessert", "Pastry"}));
    EXPECT_EQ(m[0]["products"], JsonObj::array());  // a category without products
    EXPECT_EQ(m[1]["products"].size(), 5u);
    EXPECT_EQ(m[1]["icon"], "Coffee");

    // Es Kopi Susu: milk (10000 / 100) is the scarcest of its five ingredients.
    auto esKopi = product(m, "Es Kopi Susu");
    EXPECT_EQ(esKopi["stockStatus"], "available");
    // 10000 milk in stock at 100 per cup gives 100 servings, the smallest count among the drink's
    // ingredients.
    EXPECT_EQ(esKopi["estimatedServings"], 100);
    std::vector<std::string> groups;
    for (const auto& g : esKopi["availableModifiers"]) groups.push_back(g["name"]);
    // Group names are sorted before comparing, so the order of the groups does not matter.
    // Modifiers inside SIZE are checked by position, so their order does.
    std::sort(groups.begin(), groups.end());
    EXPECT_EQ(groups, (std::vector<std::string>{"EXTRA", "MILK", "SIZE", "SUGAR"}));
    for (const auto& g : esKopi["availableModifiers"]) {
        if (g["name"] == "EXTRA") {
            EXPECT_EQ(g["isMultiple"], true);
        }
        if (g["name"] == "SIZE") {
            ASSERT_EQ(g["modifiers"].size(), 3u);
            EXPECT_EQ(g["modifiers"][2]["name"], "Large");
            EXPECT_EQ(g["modifiers"][2]["priceAdd"], 5000);
        }
    }
    // A product with no modifier groups yields an empty array.
    EXPECT_EQ(product(m, "Matcha Latte")["availableModifiers"], JsonObj::array());
    EXPECT_EQ(product(m, "Croissant")["estimatedServings"], 50);

    // Member order of the records as the cashier screen reads them.
    auto raw = request(server.port(), "GET", "/api/products").body;
    // Searching the raw body pins the member order and the literal forms: basePrice as an integer,
    // imageUrl as null, and empty modifiers as [].
    EXPECT_NE(raw.find("{\"id\":5,\"name\":\"Pastry\",\"icon\":\"Croissant\",\"products\":[{\"id\":8,"
                       "\"name\":\"Croissant\",\"categoryId\":5,\"basePrice\":25000,\"imageUrl\":null,"
                       "\"stockStatus\":\"available\",\"estimatedServings\":50,\"availableModifiers\":[]}]}"),
              std::string::npos)
        << raw;
    // The JSON body ends with a newline.
    EXPECT_EQ(raw.back(), '\n');
}

// The cases run in order on one server, each overwriting the espresso stock and minimum. Servings
// are whole cups of 18, rounded down, so 40 gives 2 and 17 gives 0. Zero servings is "out" even
// when stock is at or under its minimum, as with 0 and 0. Stock at or under the minimum with at
// least one serving is "low", as with 36 at minimum 36, or 20 at minimum 500.
TEST_F(ProductsTest, StockStatusAndServings) {
    struct Case {
        const char* what;
        double espresso, espressoMin;
        const char* status;
        long long servings;
    } cases[] = {
        {"18 per cup, 40 in stock", 40, 0, "available", 2},
        {"less than one serving", 17, 0, "out", 0},
        {"stock equal to minimum", 36, 36, "low", 2},
        {"below minimum, still one serving", 20, 500, "low", 1},
        {"negative stock", -5, 0, "out", 0},
        {"nothing left", 0, 0, "out", 0},
    };
    for (const auto& c : cases) {
        // The cases pass a minimum of 0 instead of -1, so the minimum is reset on every round.
        setStock("Biji Kopi Espresso", c.espresso, c.espressoMin);
        auto americano = product(menu(), "Americano");
        EXPECT_EQ(americano["stockStatus"], c.status) << c.what;
        EXPECT_EQ(americano["estimatedServings"], c.servings) << c.what;
    }
    // Several ingredients: the smallest portion count wins, and "out" beats "low".
    setStock("Biji Kopi Espresso", 5000, 500);
    setStock("Paper Cup 8oz", 0, 100);
    setStock("Susu Fresh Milk", 100, 2000);  // low, and enough for no latte (200 each)
    auto m = menu();
    EXPECT_EQ(product(m, "Caffe Latte")["stockStatus"], "out");
    EXPECT_EQ(product(m, "Caffe Latte")["estimatedServings"], 0);
    // Cups at 3 against a minimum of 100 are both limiting and low. Americano's espresso alone
    // would allow 5000 / 18 = 277 cups, so the 3 cups win.
    setStock("Paper Cup 8oz", 3, 100);
    m = menu();
    EXPECT_EQ(product(m, "Cappuccino")["stockStatus"], "out");  // milk 100 < 150
    EXPECT_EQ(product(m, "Americano")["stockStatus"], "low");   // cups at 3 <= 100
    EXPECT_EQ(product(m, "Americano")["estimatedServings"], 3);
}

// Air Putih has no recipe at all, so it is "available" with null servings. Teh Manis has an ice
// line of quantity 0 and a sugar line of 10 each, giving 500 servings from the sugar stock.
TEST_F(ProductsTest, RecipeLinesThatUseNothingDoNotLimit) {
    sql("INSERT INTO Product (name, categoryId, basePrice) VALUES ('Air Putih', 3, 1000);"
        "INSERT INTO Product (name, categoryId, basePrice) VALUES ('Teh Manis', 3, 8000);"
        "INSERT INTO ProductRecipe (productId, ingredientId, quantity) "
        "  SELECT p.id, i.id, 0 FROM Product p, Ingredient i WHERE p.name = 'Teh Manis' AND i.name = 'Es Batu';"
        "INSERT INTO ProductRecipe (productId, ingredientId, quantity) "
        "  SELECT p.id, i.id, 10 FROM Product p, Ingredient i WHERE p.name = 'Teh Manis' AND i.name = 'Gula Cair';");
    // The ice is emptied so that a zero-quantity line would make the tea "out" if it were counted.
    setStock("Es Batu", 0);
    auto m = menu();
    auto water = product(m, "Air Putih");  // no recipe at all
    EXPECT_EQ(water["stockStatus"], "available");
    EXPECT_TRUE(water["estimatedServings"].is_null());
    auto tea = product(m, "Teh Manis");  // ice at quantity 0 uses nothing: sugar decides
    EXPECT_EQ(tea["stockStatus"], "available");
    EXPECT_EQ(tea["estimatedServings"], 500);
}

TEST_F(ProductsTest, InactiveThingsAreLeftOut) {
    sql("UPDATE Modifier SET isActive = 0 WHERE name IN ('Fresh Milk', 'Oat Milk');"
        "UPDATE Modifier SET isActive = 0 WHERE name = 'Large';"
        "UPDATE Category SET isActive = 0 WHERE name = 'Pastry';"
        "UPDATE Product SET isActive = 0 WHERE name = 'Mocha';");
    auto m = menu();
    // Five categories minus the deactivated Pastry leave four.
    EXPECT_EQ(m.size(), 4u);
    EXPECT_TRUE(product(m, "Croissant").is_null());  // its category is inactive
    EXPECT_TRUE(product(m, "Mocha").is_null());
    auto cappuccino = product(m, "Cappuccino");
    for (const auto& g : cappuccino["availableModifiers"]) {
        EXPECT_NE(g["name"], "MILK");  // every modifier of the group is inactive
        if (g["name"] == "SIZE") {
            // SIZE had three modifiers. With Large inactive, two remain.
            EXPECT_EQ(g["modifiers"].size(), 2u);
        }
    }

    // With every product inactive, the active categories stay in the menu with empty product
    // arrays.
    sql("UPDATE Product SET isActive = 0");
    m = menu();
    ASSERT_EQ(m.size(), 4u);
    for (const auto& c : m) EXPECT_EQ(c["products"], JsonObj::array());
}

TEST_F(ProductsTest, DatabaseFailureIsPlainText500) {
    // The renamed table makes the menu query fail. The 500 is plain text and carries the
    // database's own message, unlike the JSON errors of this route.
    sql("ALTER TABLE ProductRecipe RENAME TO ProductRecipeGone");
    auto r = request(server.port(), "GET", "/api/products");
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.header("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_NE(r.body.find("no such table: ProductRecipe"), std::string::npos);
}

}  // namespace
