#pragma once
#include "db/sqlite.hpp"
#include "http/message.hpp"

namespace api {

// The cashier menu: active categories with their active products, each with its
// stock status, servings estimate and modifier groups.
class ProductHandler {
public:
    explicit ProductHandler(db::Database& db) : DB(db) {}
    http::Response GetAllWithStock(http::Request& r);

private:
    db::Database& DB;
};

}  // namespace api
