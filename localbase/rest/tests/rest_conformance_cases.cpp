#include "rest_conformance_cases.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace rest_testing {

namespace {

using Headers = QList<QPair<QByteArray, QByteArray>>;

const QPair<QByteArray, QByteArray> kRepresentation{"prefer", "return=representation"};
const QPair<QByteArray, QByteArray> kCountExact{"prefer", "count=exact"};
const QPair<QByteArray, QByteArray> kObject{"accept", "application/vnd.pgrst.object+json"};
const QPair<QByteArray, QByteArray> kMerge{"prefer", "resolution=merge-duplicates"};
const QPair<QByteArray, QByteArray> kJsonBody{"content-type", "application/json"};

const QString kAliceId = QString::fromLatin1(kAlice);
const QString kBobId = QString::fromLatin1(kBob);

RestRequest request(const char* method, const char* path, const char* query, Caller caller, Headers headers,
                    const char* body)
{
    RestRequest r;
    r.method = method;
    r.path = QString::fromUtf8(path);
    r.query = query;
    r.caller = std::move(caller);
    r.headers = std::move(headers);
    if (body && *body)
        r.headers << kJsonBody;
    r.body = body;
    return r;
}

RestRequest get(const char* path, const char* query, Caller caller = anon(), Headers headers = {})
{
    return request("GET", path, query, std::move(caller), std::move(headers), "");
}
RestRequest head(const char* path, const char* query, Headers headers)
{
    return request("HEAD", path, query, anon(), std::move(headers), "");
}
RestRequest post(const char* path, const char* query, const char* body, Caller caller = user(kAliceId),
                 Headers headers = {})
{
    return request("POST", path, query, std::move(caller), std::move(headers), body);
}
RestRequest patch(const char* path, const char* query, const char* body, Caller caller = user(kAliceId),
                  Headers headers = {})
{
    return request("PATCH", path, query, std::move(caller), std::move(headers), body);
}
RestRequest del(const char* path, const char* query, Caller caller = user(kAliceId), Headers headers = {})
{
    return request("DELETE", path, query, std::move(caller), std::move(headers), "");
}

} // namespace

std::vector<ConformanceCase> conformanceCases()
{
    return {
        // ---- select: columns, stars, embeds, hints, aliases ----------------------------------
        {.name = "column_list_with_filter_and_order",
         .request = get("films", "select=id,title&id=lt.3&order=id.desc"),
         .body = R"([{"id":2,"title":"The Dickson Experimental Sound Film"},
                     {"id":1,"title":"Workers Leaving The Lumière Factory In Lyon"}])",
         .headers = {{"content-type", "application/json; charset=utf-8"}, {"content-range", "0-1/*"}}},
        {.name = "star_with_filter",
         .request = get("directors", "select=*&last_name=eq.Guy"),
         .body = R"([{"id":4,"first_name":"Alice","last_name":"Guy"}])"},
        {.name = "whitespace_in_select_is_ignored",
         .request = get("directors", "select=%20id%2C%20films(%20title%20)&id=eq.2"),
         .body = R"([{"id":2,"films":[{"title":"The Dickson Experimental Sound Film"}]}])"},
        {.name = "column_named_twice_is_answered_once",
         .request = get("directors", "select=*,last_name&id=eq.4"),
         .body = R"([{"id":4,"first_name":"Alice","last_name":"Guy"}])",
         .bodyOnce = "\"last_name\""},
        {.name = "to_one_embed_is_object_or_null",
         .request = get("films", "select=title,directors(id,last_name)&id=in.(1,5)&order=id"),
         .body = R"([{"title":"Workers Leaving The Lumière Factory In Lyon","directors":{"id":1,"last_name":"Lumière"}},
                     {"title":"Untitled","directors":null}])"},
        {.name = "to_many_embed_is_array_or_empty",
         .request = get("directors", "select=last_name,films(title)&id=in.(3,4)&order=id&films.order=id"),
         .body = R"([{"last_name":"Méliès","films":[{"title":"The Haunted Castle"},{"title":"A Trip to the Moon"}]},
                     {"last_name":"Guy","films":[]}])"},
        {.name = "one_to_one_through_primary_key_is_object",
         .request = get("films", "select=id,technical_specs(camera)&id=in.(1,2)&order=id"),
         .body = R"([{"id":1,"technical_specs":{"camera":"Cinématographe"}},{"id":2,"technical_specs":null}])"},
        {.name = "many_to_many_through_junction",
         .request = get("films", "select=title,actors(first_name)&id=eq.4&actors.order=id"),
         .body = R"([{"title":"A Trip to the Moon",
                      "actors":[{"first_name":"Jehanne"},{"first_name":"Georges"},{"first_name":"Victor"}]}])"},
        {.name = "five_levels_mixed_to_many_and_to_one",
         .request = get("countries",
                        "select=name,cities(name,cinemas(name,screenings(starts_at,films(title,directors(last_name)))))"
                        "&id=eq.2"),
         .body = R"([{"name":"USA","cities":[{"name":"New York","cinemas":[{"name":"Koster & Bial",
                      "screenings":[{"starts_at":"2025-03-12T20:00:00+07:00",
                        "films":{"title":"The Dickson Experimental Sound Film","directors":{"last_name":"Dickson"}}}]}]}]}])"},
        {.name = "star_inside_embed",
         .request = get("screenings", "select=id,cinemas(*,cities(name))&id=eq.3"),
         .body = R"([{"id":3,"cinemas":{"id":3,"city_id":3,"name":"Koster & Bial","cities":{"name":"New York"}}}])"},
        {.name = "only_embedded_columns",
         .request = get("screenings", "select=films(title,directors(last_name))&cinema_id=eq.1&order=id"),
         .body =
             R"([{"films":{"title":"Workers Leaving The Lumière Factory In Lyon","directors":{"last_name":"Lumière"}}},
                     {"films":{"title":"A Trip to the Moon","directors":{"last_name":"Méliès"}}}])"},
        {.name = "hint_keeps_the_table_name_as_key",
         .request = get("orders", "select=name,addresses!billing(name)&id=eq.1"),
         .body = R"([{"name":"Personal Water Filter","addresses":{"name":"32 Glenlake Dr."}}])"},
        {.name = "alias_and_hint_on_two_foreign_keys",
         .request = get("orders", "select=name,billing_address:addresses!billing(name),"
                                  "shipping_address:addresses!shipping(name)&id=eq.3"),
         .body = R"([{"name":"Lamp","billing_address":{"name":"1 Main St"},"shipping_address":null}])"},
        {.name = "alias_and_hint_on_to_many",
         .request =
             get("addresses", "select=name,billing_orders:orders!billing(name),shipping_orders:orders!shipping(name)"
                              "&id=eq.1&billing_orders.order=id"),
         .body =
             R"([{"name":"32 Glenlake Dr.","billing_orders":[{"name":"Personal Water Filter"},{"name":"Coffee Machine"}],
                      "shipping_orders":[{"name":"Coffee Machine"}]}])"},
        {.name = "alias_without_hint",
         .request = get("films", "select=title,director:directors(last_name)&id=eq.2"),
         .body = R"([{"title":"The Dickson Experimental Sound Film","director":{"last_name":"Dickson"}}])"},
        {.name = "hint_by_foreign_key_column",
         .request = get("orders", "select=name,addresses!shipping_address_id(city)&id=eq.1"),
         .body = R"([{"name":"Personal Water Filter","addresses":{"city":"Dearborn"}}])"},
        {.name = "ambiguous_embed_is_300_with_the_choices",
         .request = get("orders", "select=*,addresses(*)"),
         .status = 300,
         .body = R"j({"code":"PGRST201",
                     "details":[{"cardinality":"many-to-one","embedding":"orders with addresses",
                                 "relationship":"billing using orders(billing_address_id) and addresses(id)"},
                                {"cardinality":"many-to-one","embedding":"orders with addresses",
                                 "relationship":"shipping using orders(shipping_address_id) and addresses(id)"}],
                     "hint":"Try changing 'addresses' to one of the following: 'addresses!billing', 'addresses!shipping'. Find the desired relationship in the 'details' key.",
                     "message":"Could not embed because more than one relationship was found for 'orders' and 'addresses'"})j"},
        {.name = "unknown_relationship",
         .request = get("films", "select=title,awards(name)"),
         .status = 400,
         .body =
             R"({"code":"PGRST200","details":"Searched for a foreign key relationship between 'films' and 'awards' in the schema 'public', but no matches were found.",
                     "hint":null,"message":"Could not find a relationship between 'films' and 'awards' in the schema cache"})"},
        {.name = "unknown_hint",
         .request = get("orders", "select=addresses!orders_teacher_fkey(name)"),
         .status = 400,
         .body =
             R"({"code":"PGRST200","details":"Searched for a foreign key relationship between 'orders' and 'addresses' using the hint 'orders_teacher_fkey' in the schema 'public', but no matches were found.",
                     "hint":null,"message":"Could not find a relationship between 'orders' and 'addresses' in the schema cache"})"},
        {.name = "unknown_column",
         .request = get("films", "select=id,colour"),
         .status = 400,
         .body = R"({"code":"42703","details":null,"hint":null,"message":"column films.colour does not exist"})"},
        {.name = "unknown_column_inside_embed",
         .request = get("films", "select=id,directors(nickname)"),
         .status = 400,
         .body = R"({"code":"42703","details":null,"hint":null,"message":"column directors.nickname does not exist"})"},
        {.name = "unknown_table",
         .request = get("awards", "select=*"),
         .status = 404,
         .body =
             R"({"code":"PGRST205","details":null,"hint":null,"message":"Could not find the table 'public.awards' in the schema cache"})"},

        // ---- inner joins and embedded filters --------------------------------------------------
        {.name = "inner_embed_drops_parents_without_match",
         .request =
             get("films", "select=title,directors!inner(last_name)&directors.last_name=eq.M%C3%A9li%C3%A8s&order=id"),
         .body = R"([{"title":"The Haunted Castle","directors":{"last_name":"Méliès"}},
                     {"title":"A Trip to the Moon","directors":{"last_name":"Méliès"}}])"},
        {.name = "embedded_filter_without_inner_keeps_parents",
         .request = get("films", "select=id,directors(last_name)&directors.last_name=eq.Dickson&id=lt.4&order=id"),
         .body =
             R"([{"id":1,"directors":null},{"id":2,"directors":{"last_name":"Dickson"}},{"id":3,"directors":null}])"},
        {.name = "embedded_filter_on_to_many_filters_the_array",
         .request = get("directors", "select=last_name,films(year)&films.year=gt.1900&id=in.(1,3)&order=id"),
         .body = R"([{"last_name":"Lumière","films":[]},{"last_name":"Méliès","films":[{"year":1902}]}])"},
        {.name = "inner_to_many_drops_parents",
         .request = get("directors", "select=last_name,films!inner(year)&films.year=gt.1900&id=in.(1,3)&order=id"),
         .body = R"([{"last_name":"Méliès","films":[{"year":1902}]}])"},
        {.name = "nested_inner_with_two_level_filter",
         .request = get("cities", "select=name,cinemas!inner(name,screenings!inner(id,films(title)))"
                                  "&cinemas.screenings.film_id=eq.4&order=id"),
         .body =
             R"([{"name":"Paris","cinemas":[{"name":"Salon Indien","screenings":[{"id":2,"films":{"title":"A Trip to the Moon"}}]}]}])"},
        {.name = "inner_used_only_to_filter",
         .request = get("screenings", "select=id,cinemas!inner(city_id)&cinemas.city_id=eq.1&order=id"),
         .body = R"([{"id":1,"cinemas":{"city_id":1}},{"id":2,"cinemas":{"city_id":1}}])"},
        {.name = "filter_on_an_alias",
         .request = get("orders", "select=name,ship:addresses!shipping!inner(city)&ship.city=eq.Dearborn&order=id"),
         .body =
             R"([{"name":"Personal Water Filter","ship":{"city":"Dearborn"}},{"name":"Coffee Machine","ship":{"city":"Dearborn"}}])"},
        {.name = "filter_on_resource_missing_from_select",
         .request = get("films", "select=title&directors.last_name=eq.Guy"),
         .status = 400,
         .body =
             R"({"code":"PGRST108","details":null,"hint":"Verify that 'directors' is included in the 'select' query parameter.",
                     "message":"'directors' is not an embedded resource in this request"})"},
        {.name = "empty_embed_with_is_null_is_an_anti_join",
         .request = get("directors", "select=last_name,films()&films=is.null"),
         .body = R"([{"last_name":"Guy"}])"},
        {.name = "empty_embed_with_not_is_null",
         .request = get("films", "select=title,technical_specs()&technical_specs=not.is.null&order=id"),
         .body = R"([{"title":"Workers Leaving The Lumière Factory In Lyon"},{"title":"A Trip to the Moon"}])"},
        {.name = "embedded_resource_takes_only_null_filters",
         .request = get("directors", "select=films(title)&films=eq.1"),
         .status = 400,
         .body =
             R"({"code":"PGRST120","details":"Only is null or not is null filters are allowed on embedded resources",
                     "hint":null,"message":"Bad operator on the 'films' embedded resource"})"},

        // ---- filters ------------------------------------------------------------------------
        {.name = "eq_on_integer", .request = get("films", "select=id&year=eq.1896"), .body = R"([{"id":3}])"},
        {.name = "neq_drops_nulls",
         .request = get("films", "select=id&language=neq.english&order=id"),
         .body = R"([{"id":1},{"id":3},{"id":4}])"},
        {.name = "eq_on_boolean",
         .request = get("films", "select=id&released=eq.true&order=id"),
         .body = R"([{"id":1},{"id":2},{"id":4}])"},
        {.name = "eq_on_encoded_text_with_dots_and_blanks",
         .request = get("directors", "select=id&first_name=eq.W.K.L.&last_name=eq.Dickson"),
         .body = R"([{"id":2}])"},
        {.name = "plus_decodes_to_a_blank",
         .request = get("films", "select=id&title=eq.A+Trip%20to+the%20Moon"),
         .body = R"([{"id":4}])"},
        {.name = "in_with_quoted_items_holding_separators",
         .request =
             get("actors",
                 "select=id&first_name=in.(%22Ann%2C%20Marie%22%2C%22Quote%5C%22Back%5C%5Cslash%22%2CVictor)&order=id"),
         .body = R"([{"id":3},{"id":4},{"id":5}])"},
        {.name = "in_with_a_quoted_parenthesis",
         .request = get("actors", "select=id&last_name=in.(%22Dupont%20(fils)%22)"),
         .body = R"([{"id":4}])"},
        {.name = "is_null",
         .request = get("films", "select=id&premiered_at=is.null&order=id"),
         .body = R"([{"id":2},{"id":5}])"},
        {.name = "not_is_null",
         .request = get("films", "select=id&language=not.is.null&order=id"),
         .body = R"([{"id":1},{"id":3},{"id":4}])"},
        {.name = "timestamptz_range_with_utc_marker",
         .request = get(
             "films", "select=id&premiered_at=gte.2025-03-10T00:00:00Z&premiered_at=lte.2025-03-10T23:59:59Z&order=id"),
         .body = R"([{"id":1},{"id":3}])"},
        {.name = "zone_less_timestamp_is_read_in_the_database_zone",
         .request = get("films", "select=id&premiered_at=gte.2025-03-10T20:00:00&premiered_at=lte.2025-03-10T23:59:59"),
         .body = R"([{"id":3}])"},
        {.name = "same_range_in_utc_is_a_different_window",
         .request =
             get("films", "select=id&premiered_at=gte.2025-03-10T20:00:00Z&premiered_at=lte.2025-03-10T23:59:59Z"),
         .body = R"([])"},
        {.name = "gte_and_lte_on_one_column",
         .request = get("films", "select=id&year=gte.1895&year=lte.1896&order=id"),
         .body = R"([{"id":1},{"id":3}])"},
        {.name = "lt", .request = get("films", "select=id&year=lt.1895"), .body = R"([{"id":2}])"},
        {.name = "ilike_with_star_wildcards",
         .request = get("films", "select=id&title=ilike.*moon*"),
         .body = R"([{"id":4}])"},
        {.name = "or_tree",
         .request = get("films", "select=id&or=(year.lt.1895,rating.gte.8)&order=id"),
         .body = R"([{"id":2},{"id":4}])"},
        {.name = "array_contains",
         .request = get("films", "select=id&tags=cs.{short}&order=id"),
         .body = R"([{"id":1},{"id":2}])"},
        {.name = "unknown_column_in_filter",
         .request = get("films", "select=id&colour=eq.red"),
         .status = 400,
         .body = R"({"code":"42703","details":null,"hint":null,"message":"column films.colour does not exist"})"},
        {.name = "unknown_operator", .request = get("films", "id=equals.1"), .status = 400},
        {.name = "value_of_the_wrong_type",
         .request = get("films", "id=eq.abc"),
         .status = 400,
         .body =
             R"({"code":"22P02","details":null,"hint":null,"message":"invalid input syntax for type integer: \"abc\""})"},

        // ---- order, limit, offset, Range ---------------------------------------------------------
        {.name = "desc_nulls_last",
         .request = get("films", "select=id&order=year.desc.nullslast"),
         .body = R"([{"id":4},{"id":3},{"id":1},{"id":2},{"id":5}])"},
        {.name = "asc_nulls_first_with_tie_breaker",
         .request = get("films", "select=id&order=language.asc.nullsfirst,id"),
         .body = R"([{"id":2},{"id":5},{"id":1},{"id":3},{"id":4}])"},
        {.name = "several_keys",
         .request = get("films", "select=id&order=language.desc.nullslast,id.desc"),
         .body = R"([{"id":4},{"id":3},{"id":1},{"id":5},{"id":2}])"},
        {.name = "parent_ordered_by_to_one_embed",
         .request = get("films", "select=id,directors(last_name)&director_id=not.is.null"
                                 "&order=directors(last_name).desc.nullslast,id"),
         .body = R"([{"id":3,"directors":{"last_name":"Méliès"}},{"id":4,"directors":{"last_name":"Méliès"}},
                     {"id":1,"directors":{"last_name":"Lumière"}},{"id":2,"directors":{"last_name":"Dickson"}}])"},
        {.name = "parent_ordered_by_aliased_embed",
         .request = get("films", "select=id,d:directors(first_name)&id=lt.5&order=d(last_name).asc,id.desc"),
         .body = R"([{"id":2,"d":{"first_name":"W.K.L."}},{"id":1,"d":{"first_name":"Louis"}},
                     {"id":4,"d":{"first_name":"Georges"}},{"id":3,"d":{"first_name":"Georges"}}])"},
        {.name = "parent_ordered_by_hinted_embed",
         .request = get("orders", "select=id,ship:addresses!shipping(name)&order=ship(name).asc.nullslast"),
         .body =
             R"([{"id":1,"ship":{"name":"30 Glenlake Dr."}},{"id":2,"ship":{"name":"32 Glenlake Dr."}},{"id":3,"ship":null}])"},
        {.name = "own_and_embedded_keys_mixed",
         .request = get("screenings", "select=id,cinemas(name),films(title)&order=cinema_id.asc,films(title).desc"),
         .body =
             R"([{"id":1,"cinemas":{"name":"Salon Indien"},"films":{"title":"Workers Leaving The Lumière Factory In Lyon"}},
                     {"id":2,"cinemas":{"name":"Salon Indien"},"films":{"title":"A Trip to the Moon"}},
                     {"id":4,"cinemas":{"name":"Eden"},"films":{"title":"The Haunted Castle"}},
                     {"id":3,"cinemas":{"name":"Koster & Bial"},"films":{"title":"The Dickson Experimental Sound Film"}}])"},
        {.name = "order_by_to_many_embed_is_refused",
         .request = get("directors", "select=id,films(title)&order=films(title)"),
         .status = 400,
         .body =
             R"({"code":"PGRST118","details":"'directors' and 'films' do not form a many-to-one or one-to-one relationship",
                     "hint":null,"message":"A related order on 'films' is not possible"})"},
        {.name = "order_inside_a_to_many_embed",
         .request = get("directors", "select=id,films(id)&id=eq.3&films.order=id.desc"),
         .body = R"([{"id":3,"films":[{"id":4},{"id":3}]}])"},
        {.name = "limit",
         .request = get("films", "select=id&order=id&limit=2"),
         .body = R"([{"id":1},{"id":2}])",
         .headers = {{"content-range", "0-1/*"}}},
        {.name = "offset_and_limit",
         .request = get("films", "select=id&order=id&limit=2&offset=2"),
         .body = R"([{"id":3},{"id":4}])",
         .headers = {{"content-range", "2-3/*"}}},
        {.name = "range_header",
         .request = get("films", "select=id&order=id", anon(), {{"range-unit", "items"}, {"range", "1-2"}}),
         .body = R"([{"id":2},{"id":3}])",
         .headers = {{"content-range", "1-2/*"}}},
        {.name = "range_with_exact_count_is_partial",
         .request = get("films", "select=id&order=id", anon(), {{"range", "0-1"}, kCountExact}),
         .status = 206,
         .body = R"([{"id":1},{"id":2}])",
         .headers = {{"content-range", "0-1/5"}}},
        {.name = "stable_pages_with_a_tie_breaker_first",
         .request = get("films", "select=id&order=released.desc,id.desc", anon(), {{"range", "0-1"}}),
         .body = R"([{"id":4},{"id":2}])"},
        {.name = "stable_pages_with_a_tie_breaker_second",
         .request = get("films", "select=id&order=released.desc,id.desc", anon(), {{"range", "2-4"}}),
         .body = R"([{"id":1},{"id":5},{"id":3}])",
         .headers = {{"content-range", "2-4/*"}}},
        {.name = "offset_past_the_end_with_count",
         .request = get("films", "select=id&offset=10", anon(), {kCountExact}),
         .status = 416,
         .body = R"({"code":"PGRST103","details":"An offset of 10 was requested, but there are only 5 rows.",
                     "hint":null,"message":"Requested range not satisfiable"})"},
        {.name = "inverted_range", .request = get("films", "select=id", anon(), {{"range", "5-2"}}), .status = 416},
        {.name = "max_rows_cut_without_error",
         .request = get("films", "select=id&order=id"),
         .body = R"([{"id":1},{"id":2}])",
         .headers = {{"content-range", "0-1/*"}},
         .maxRows = 2},
        {.name = "max_rows_cut_with_count_is_partial",
         .request = get("films", "select=id&order=id", anon(), {kCountExact}),
         .status = 206,
         .body = R"([{"id":1},{"id":2}])",
         .headers = {{"content-range", "0-1/5"}},
         .maxRows = 2},
        {.name = "max_rows_caps_a_larger_limit",
         .request = get("films", "select=id&order=id&limit=4&offset=1"),
         .body = R"([{"id":2},{"id":3}])",
         .headers = {{"content-range", "1-2/*"}},
         .maxRows = 2},

        // ---- row-count shapes ------------------------------------------------------------------
        {.name = "head_with_exact_count",
         .request = head("films", "select=*&released=eq.true", {kCountExact}),
         .body = "",
         .headers = {{"content-range", "0-2/3"}}},
        {.name = "head_count_with_inner_filter",
         .request = head("films", "select=*,directors!inner()&directors.last_name=eq.M%C3%A9li%C3%A8s", {kCountExact}),
         .body = "",
         .headers = {{"content-range", "0-1/2"}}},
        {.name = "limit_zero_with_count",
         .request = get("films", "select=*&limit=0", anon(), {kCountExact}),
         .status = 206,
         .body = "[]",
         .headers = {{"content-range", "*/5"}}},
        {.name = "no_rows_with_count",
         .request = get("films", "select=id&id=eq.99", anon(), {kCountExact}),
         .body = "[]",
         .headers = {{"content-range", "*/0"}}},
        {.name = "single_object",
         .request = get("directors", "select=last_name&id=eq.1", anon(), {kObject}),
         .body = R"({"last_name":"Lumière"})",
         .headers = {{"content-type", "application/vnd.pgrst.object+json; charset=utf-8"}}},
        {.name = "single_object_with_no_row",
         .request = get("directors", "select=last_name&id=eq.99", anon(), {kObject}),
         .status = 406,
         .body = R"({"code":"PGRST116","details":"The result contains 0 rows","hint":null,
                     "message":"Cannot coerce the result to a single JSON object"})"},
        {.name = "single_object_with_two_rows",
         .request = get("films", "select=id&director_id=eq.3", anon(), {kObject}),
         .status = 406,
         .body = R"({"code":"PGRST116","details":"The result contains 2 rows","hint":null,
                     "message":"Cannot coerce the result to a single JSON object"})"},
        {.name = "unavailable_media_type",
         .request = get("films", "select=id", anon(), {{"accept", "text/xml"}}),
         .status = 406,
         .body =
             R"({"code":"PGRST107","details":null,"hint":null,"message":"None of these media types are available: text/xml"})"},

        // CSV as the hosted service writes it: the keys, then each row in record text form (a
        // value with a comma, quote or blank quoted, a null empty); no rows give an empty header.
        {.name = "csv_rows",
         .request = get("films", "select=id,title,year,director:directors(last_name)&id=in.(1,5)&order=id", anon(),
                        {{"accept", "text/csv"}}),
         .headers = {{"content-type", "text/csv; charset=utf-8"}, {"content-range", "0-1/*"}},
         .bodyText = "id,title,year,director\n1,\"Workers Leaving The Lumière Factory In Lyon\",1895,"
                     "\"{\"\"last_name\"\":\"\"Lumière\"\"}\"\n5,Untitled,,"},
        {.name = "csv_without_rows",
         .request = get("films", "select=id&id=eq.99", anon(), {{"accept", "text/csv"}}),
         .headers = {{"content-type", "text/csv; charset=utf-8"}},
         .bodyText = "\n"},
        {.name = "csv_after_an_unavailable_type",
         .request = get("directors", "select=last_name&id=eq.2", anon(), {{"accept", "text/xml, text/csv"}}),
         .bodyText = "last_name\nDickson"},
        {.name = "csv_of_an_insert",
         .request =
             post("directors", "select=first_name,last_name", R"({"first_name":"Segundo","last_name":"de, Chomón"})",
                  user(kAliceId), {kRepresentation, {"accept", "text/csv"}}),
         .status = 201,
         .headers = {{"content-type", "text/csv; charset=utf-8"}},
         .bodyText = "first_name,last_name\nSegundo,\"de, Chomón\""},
        {.name = "csv_of_a_scalar_function",
         .request = post("rpc/greet", "", R"({"p_name":"Alice"})", anon(), {{"accept", "text/csv"}}),
         .status = 406,
         .body =
             R"({"code":"PGRST107","details":null,"hint":null,"message":"None of these media types are available: text/csv"})"},

        // ---- writes ----------------------------------------------------------------------------
        {.name = "insert_minimal",
         .request = post("directors", "", R"({"first_name":"Segundo","last_name":"de Chomón"})"),
         .status = 201,
         .body = "",
         .checkSql = "SELECT first_name FROM directors WHERE last_name = 'de Chomón'",
         .checkResult = "Segundo"},
        {.name = "omitted_key_takes_default_explicit_null_is_null",
         .request = post("films", "select=title,year,released", R"({"title":"New","year":null})", user(kAliceId),
                         {kRepresentation}),
         .status = 201,
         .body = R"([{"title":"New","year":null,"released":false}])"},
        {.name = "explicit_null_in_not_null_column",
         .request = post("films", "", R"({"title":"X","released":null})"),
         .status = 400,
         .checkSql = "SELECT count(*) FROM films",
         .checkResult = "5"},
        // The hosted client names a bulk insert's columns in double quotes.
        {.name = "bulk_insert_with_quoted_columns",
         .request = post("actors", "columns=%22first_name%22,%22last_name%22&select=first_name,last_name",
                         R"([{"first_name":"A","last_name":"B","extra":1},{"first_name":"C"}])", user(kAliceId),
                         {kRepresentation}),
         .status = 201,
         .body = R"([{"first_name":"A","last_name":"B"},{"first_name":"C","last_name":null}])"},
        {.name = "bulk_insert_with_an_unknown_quoted_column",
         .request = post("actors", "columns=%22first_name%22,%22nickname%22", R"([{"first_name":"A"}])"),
         .status = 400,
         .body = R"({"code":"PGRST204","details":null,"hint":null,
                     "message":"Could not find the 'nickname' column of 'actors' in the schema cache"})"},
        {.name = "bulk_insert_with_uniform_keys",
         .request = post("actors", "select=first_name",
                         R"([{"first_name":"A","last_name":"B"},{"first_name":"C","last_name":"D"}])", user(kAliceId),
                         {kRepresentation}),
         .status = 201,
         .body = R"([{"first_name":"A"},{"first_name":"C"}])",
         .headers = {{"preference-applied", "return=representation"}}},
        {.name = "bulk_insert_with_mixed_keys",
         .request = post("actors", "", R"([{"first_name":"A"},{"first_name":"C","last_name":"D"}])"),
         .status = 400,
         .body = R"({"code":"PGRST102","details":null,"hint":null,"message":"All object keys must match"})",
         .checkSql = "SELECT count(*) FROM actors",
         .checkResult = "5"},
        {.name = "unknown_column_in_body",
         .request = post("films", "", R"({"title":"X","colour":"red"})"),
         .status = 400,
         .body = R"({"code":"PGRST204","details":null,"hint":null,
                     "message":"Could not find the 'colour' column of 'films' in the schema cache"})"},
        {.name = "insert_returning_single_object_with_embed",
         .request = post("films", "select=title,director:directors(last_name)",
                         R"({"title":"Le Voyage","director_id":3})", user(kAliceId), {kRepresentation, kObject}),
         .status = 201,
         .body = R"({"title":"Le Voyage","director":{"last_name":"Méliès"}})"},
        {.name = "insert_through_a_view_with_instead_of_trigger",
         .request = post("film_titles", "select=id,title,year", R"({"title":"Via View","year":1900})", user(kAliceId),
                         {kRepresentation, kObject}),
         .status = 201,
         .body = R"({"id":101,"title":"Via View","year":1900})",
         .checkSql = "SELECT count(*) FROM films WHERE title = 'Via View'",
         .checkResult = "1"},
        {.name = "invalid_json_body",
         .request = post("films", "", "{\"title\":"),
         .status = 400,
         .body = R"({"code":"PGRST102","details":null,"hint":null,"message":"Empty or invalid json"})"},
        {.name = "update_sends_only_the_keys_given",
         .request = patch("films", "id=eq.2", R"({"language":"english"})"),
         .status = 204,
         .body = "",
         .checkSql = "SELECT language || '/' || title FROM films WHERE id = 2",
         .checkResult = "english/The Dickson Experimental Sound Film"},
        {.name = "update_with_two_filters_returning",
         .request = patch("films", "director_id=eq.3&released=eq.false&select=id,language", R"({"language":"silent"})",
                          user(kAliceId), {kRepresentation}),
         .body = R"([{"id":3,"language":"silent"}])",
         .checkSql = "SELECT language FROM films WHERE id = 4",
         .checkResult = "french"},
        {.name = "update_writes_null",
         .request = patch("films", "id=eq.1&select=language,rating", R"({"language":null,"rating":null})",
                          user(kAliceId), {kRepresentation}),
         .body = R"([{"language":null,"rating":null}])"},
        {.name = "update_matching_no_row",
         .request = patch("films", "id=eq.99", R"({"language":"x"})", user(kAliceId), {kRepresentation}),
         .body = "[]"},
        {.name = "update_without_filter_is_refused",
         .request = patch("films", "", R"({"language":"x"})"),
         .status = 400,
         .body = R"({"code":"21000","details":null,"hint":null,"message":"UPDATE requires a WHERE clause"})",
         .checkSql = "SELECT count(*) FROM films WHERE language = 'x'",
         .checkResult = "0"},
        {.name = "delete_by_key",
         .request = del("roles", "film_id=eq.3&actor_id=eq.1"),
         .status = 204,
         .body = "",
         .checkSql = "SELECT count(*) FROM roles WHERE film_id = 3",
         .checkResult = "0"},
        {.name = "delete_by_combined_filters_with_in",
         .request = del("roles", "film_id=eq.4&actor_id=in.(1,3)"),
         .status = 204,
         .checkSql = "SELECT actor_id FROM roles WHERE film_id = 4",
         .checkResult = "2"},
        {.name = "delete_hidden_by_row_security_returns_empty",
         .request =
             del("ratings", "id=eq.20000000-0000-4000-8000-000000000001&select=id", user(kBobId), {kRepresentation}),
         .body = "[]",
         .checkSql = "SELECT count(*) FROM ratings",
         .checkResult = "2"},
        {.name = "delete_without_filter_is_refused",
         .request = del("roles", ""),
         .status = 400,
         .body = R"({"code":"21000","details":null,"hint":null,"message":"DELETE requires a WHERE clause"})",
         .checkSql = "SELECT count(*) FROM roles",
         .checkResult = "4"},
        {.name = "delete_everything_with_a_match_all_filter",
         .request = del("roles", "film_id=gte.0"),
         .status = 204,
         .checkSql = "SELECT count(*) FROM roles",
         .checkResult = "0"},
        {.name = "delete_by_free_text",
         .request =
             del("directors", "first_name=eq.Alice&last_name=eq.Guy&select=id", user(kAliceId), {kRepresentation}),
         .body = R"([{"id":4}])",
         .checkSql = "SELECT count(*) FROM directors",
         .checkResult = "3"},

        // ---- upsert ----------------------------------------------------------------------------
        {.name = "merge_keeps_omitted_columns",
         .request = post("settings", "on_conflict=key", R"({"key":"logo_url","value":"logos/new.png"})", user(kAliceId),
                         {kMerge}),
         .status = 201,
         .headers = {{"preference-applied", "resolution=merge-duplicates"}},
         .checkSql = "SELECT value || '|' || note FROM settings",
         .checkResult = "logos/new.png|kept"},
        {.name = "on_conflict_with_blanks_returning",
         .request = post("ratings", "on_conflict=film_id,%20member_id&select=score,note,approved",
                         R"({"film_id":1,"member_id":"00000000-0000-4000-8000-00000000a11c","score":10})",
                         user(kAliceId), {{"prefer", "return=representation,resolution=merge-duplicates"}}),
         .status = 201,
         .body = R"([{"score":10,"note":"lovely","approved":true}])",
         .checkSql = "SELECT count(*) FROM ratings",
         .checkResult = "2"},
        {.name = "upsert_on_primary_key_without_id_inserts",
         .request =
             post("actors", "on_conflict=id", R"({"first_name":"New","last_name":"Actor"})", user(kAliceId), {kMerge}),
         .status = 201,
         .checkSql = "SELECT count(*) FROM actors",
         .checkResult = "6"},
        {.name = "upsert_on_primary_key_with_id_updates",
         .request = post("actors", "", R"({"id":3,"first_name":"Victorin"})", user(kAliceId), {kMerge}),
         .status = 201,
         .checkSql = "SELECT first_name || ' ' || last_name FROM actors WHERE id = 3",
         .checkResult = "Victorin André"},
        {.name = "bulk_upsert",
         .request = post("ratings", "on_conflict=film_id,member_id&select=film_id,score",
                         R"([{"film_id":1,"member_id":"00000000-0000-4000-8000-00000000a11c","score":5},
                             {"film_id":2,"member_id":"00000000-0000-4000-8000-00000000a11c","score":6}])",
                         user(kAliceId), {{"prefer", "resolution=merge-duplicates,return=representation"}}),
         .status = 201,
         .body = R"([{"film_id":1,"score":5},{"film_id":2,"score":6}])",
         .checkSql = "SELECT count(*) FROM ratings",
         .checkResult = "3"},
        {.name = "bulk_upsert_of_an_empty_array",
         .request = post("ratings", "on_conflict=film_id,member_id", "[]", user(kAliceId), {kMerge}),
         .status = 201,
         .body = "",
         .checkSql = "SELECT count(*) FROM ratings",
         .checkResult = "2"},
        {.name = "empty_array_returning",
         .request = post("ratings", "on_conflict=film_id,member_id", "[]", user(kAliceId),
                         {{"prefer", "resolution=merge-duplicates,return=representation"}}),
         .status = 201,
         .body = "[]"},
        {.name = "natural_key_upsert_carrying_another_rows_id",
         .request = post("ratings", "on_conflict=film_id,member_id",
                         R"({"id":"20000000-0000-4000-8000-000000000002","film_id":1,
                             "member_id":"00000000-0000-4000-8000-00000000a11c","score":3})",
                         user(kAliceId), {kMerge}),
         .status = 409,
         // Row-level security is on for ratings, so PostgreSQL leaves the key values out.
         .body = R"({"code":"23505","details":null,"hint":null,
                     "message":"duplicate key value violates unique constraint \"ratings_pkey\""})"},
        {.name = "on_conflict_without_resolution_is_a_plain_insert",
         .request = post("settings", "on_conflict=key", R"({"key":"logo_url","value":"x"})"),
         .status = 409,
         .checkSql = "SELECT value FROM settings",
         .checkResult = "logos/old.png"},
        {.name = "ignore_duplicates",
         .request = post("settings", "", R"({"key":"logo_url","value":"x"})", user(kAliceId),
                         {{"prefer", "resolution=ignore-duplicates,return=representation"}}),
         .status = 201,
         .body = "[]",
         .checkSql = "SELECT value FROM settings",
         .checkResult = "logos/old.png"},
        {.name = "unknown_on_conflict_column",
         .request = post("settings", "on_conflict=nope", R"({"key":"k"})", user(kAliceId), {kMerge}),
         .status = 400,
         .body = R"({"code":"42703","details":null,"hint":null,"message":"column \"nope\" does not exist"})"},
        {.name = "column_missing_from_the_table_is_refused_by_name",
         .request = post("settings", "on_conflict=key", R"({"key":"k","activities":["a"]})", user(kAliceId), {kMerge}),
         .status = 400,
         .body = R"({"code":"PGRST204","details":null,"hint":null,
                     "message":"Could not find the 'activities' column of 'settings' in the schema cache"})"},

        // ---- remote procedures -----------------------------------------------------------------
        {.name = "rpc_named_arguments_bare_integer",
         .request = post("rpc/add_them", "", R"({"a":1,"b":2})", anon()),
         .body = "3"},
        {.name = "rpc_no_arguments_scalar_set",
         .request = post("rpc/film_ids", "", "{}", anon()),
         .body = "[1,2,3,4,5]"},
        {.name = "rpc_void_is_204",
         .request = post("rpc/touch_film", "", R"({"p_id":2})"),
         .status = 204,
         .body = "",
         .checkSql = "SELECT language FROM films WHERE id = 2",
         .checkResult = "unknown"},
        {.name = "rpc_null_argument", .request = post("rpc/greet", "", R"({"p_name":null})", anon()), .body = "null"},
        {.name = "rpc_default_argument",
         .request = post("rpc/greet", "", R"({"p_name":"Ana"})", anon()),
         .body = R"("Hello, Ana")"},
        {.name = "rpc_arrays_to_text_and_uuid_arrays",
         .request = post("rpc/count_titles", "",
                         R"({"p_titles":["The Haunted Castle","Untitled","Nope"],
                             "p_members":["00000000-0000-4000-8000-00000000a11c","00000000-0000-4000-8000-000000000b0b"]})",
                         anon()),
         .body = "202"},
        {.name = "rpc_array_of_objects_to_jsonb",
         .request =
             post("rpc/tag_films", "", R"({"p_records":[{"film_id":5,"tag":"lost"},{"film_id":2,"tag":"sound"}]})"),
         .body = "2",
         .checkSql = "SELECT array_to_string(tags, ',') FROM films WHERE id IN (2, 5) ORDER BY id",
         .checkResult = "short,sound|lost"},
        {.name = "rpc_json_object",
         .request = post("rpc/film_summary", "", R"({"p_id":3})", anon()),
         .body = R"({"title":"The Haunted Castle","year":1896,"released":false,"language":"french"})"},
        {.name = "rpc_set_of_table_rows",
         .request = post("rpc/films_of", "select=id,title", R"({"p_director_id":3})", anon()),
         .body = R"([{"id":3,"title":"The Haunted Castle"},{"id":4,"title":"A Trip to the Moon"}])"},
        {.name = "rpc_returns_table_flat_keys",
         .request = post("rpc/film_credits", "", R"({"p_min_year":1896})", anon()),
         .body =
             R"([{"title":"The Haunted Castle","director_name":"Méliès"},{"title":"A Trip to the Moon","director_name":"Méliès"}])"},
        {.name = "rpc_set_of_jsonb_with_nested_objects",
         .request = post("rpc/film_cards", "", "{}", anon()),
         .body = R"([{"title":"Workers Leaving The Lumière Factory In Lyon","directors":{"last_name":"Lumière"}},
                     {"title":"The Dickson Experimental Sound Film","directors":{"last_name":"Dickson"}},
                     {"title":"The Haunted Castle","directors":{"last_name":"Méliès"}},
                     {"title":"A Trip to the Moon","directors":{"last_name":"Méliès"}}])"},
        {.name = "rpc_single_composite_is_an_object",
         .request = post("rpc/first_film", "select=id,title", "{}", anon()),
         .body = R"({"id":1,"title":"Workers Leaving The Lumière Factory In Lyon"})"},
        {.name = "rpc_unique_violation_passes_through",
         .request = post("rpc/add_director", "", R"({"p_first_name":"Louis","p_last_name":"Lumière"})"),
         .status = 409,
         .body =
             R"({"code":"23505","details":"Key (first_name, last_name)=(Louis, Lumière) already exists.","hint":null,
                     "message":"duplicate key value violates unique constraint \"directors_name_key\""})"},
        {.name = "rpc_insufficient_privilege_as_anon_is_401",
         .request = post("rpc/forbidden", "", "{}", anon()),
         .status = 401,
         .body = R"({"code":"42501","details":null,"hint":null,"message":"caller may not do this"})"},
        {.name = "rpc_insufficient_privilege_as_user_is_403",
         .request = post("rpc/forbidden", "", "{}"),
         .status = 403,
         .body = R"({"code":"42501","details":null,"hint":null,"message":"caller may not do this"})"},
        {.name = "rpc_raise_is_400_with_detail_and_hint",
         .request = post("rpc/just_fail", "", "{}", anon()),
         .status = 400,
         .body =
             R"({"code":"P0001","details":"Pretty simple","hint":"There is nothing you can do.","message":"I refuse!"})"},
        {.name = "rpc_security_definer_sees_the_claims",
         .request = post("rpc/whoami", "", "{}"),
         .body = R"({"sub":"00000000-0000-4000-8000-00000000a11c","role":"authenticated","member":"Alice"})"},
        {.name = "rpc_set_is_capped_by_max_rows",
         .request = post("rpc/film_ids", "", "{}", anon()),
         .body = "[1,2]",
         .maxRows = 2},
        {.name = "rpc_rows_are_capped_by_max_rows",
         .request = post("rpc/film_credits", "select=title", "{}", anon()),
         .body =
             R"([{"title":"Workers Leaving The Lumière Factory In Lyon"},{"title":"The Dickson Experimental Sound Film"}])",
         .maxRows = 2},
        {.name = "rpc_unknown_function",
         .request = post("rpc/nope", "", "{}", anon()),
         .status = 404,
         .body =
             R"({"code":"PGRST202","details":"Searched for the function public.nope without parameters or with a single unnamed json/jsonb parameter, but no matches were found in the schema cache.",
                     "hint":null,"message":"Could not find the function public.nope without parameters in the schema cache"})"},
        {.name = "rpc_argument_names_choose_the_function",
         .request = post("rpc/add_them", "", R"({"a":1,"c":2})", anon()),
         .status = 404,
         .body =
             R"({"code":"PGRST202","details":"Searched for the function public.add_them with parameters a, c or with a single unnamed json/jsonb parameter, but no matches were found in the schema cache.",
                     "hint":null,"message":"Could not find the function public.add_them(a, c) in the schema cache"})"},
        {.name = "rpc_not_executable_by_anon",
         .request = post("rpc/note_count", "", "{}", anon()),
         .status = 401,
         .body =
             R"({"code":"42501","details":null,"hint":null,"message":"permission denied for function note_count"})"},

        // ---- roles and row-level security -------------------------------------------------------
        {.name = "anon_without_grant_is_401",
         .request = get("notes", "select=body"),
         .status = 401,
         .body = R"({"code":"42501","details":null,"hint":null,"message":"permission denied for table notes"})"},
        {.name = "user_sees_only_own_rows",
         .request = get("notes", "select=body", user(kAliceId)),
         .body = R"([{"body":"alice private"}])"},
        {.name = "service_role_bypasses_row_security",
         .request = get("notes", "select=body&order=body", serviceRole()),
         .body = R"([{"body":"alice private"},{"body":"bob private"}])"},
        {.name = "insert_violating_policy_is_403",
         .request = post("notes", "", R"({"owner_id":"00000000-0000-4000-8000-000000000b0b","body":"for bob"})"),
         .status = 403,
         .body =
             R"({"code":"42501","details":null,"hint":null,"message":"new row violates row-level security policy for table \"notes\""})"},
        {.name = "insert_with_owner_from_the_claims",
         .request = post("notes", "", R"({"body":"second"})"),
         .status = 201,
         .checkSql = "SELECT owner_id::text FROM notes WHERE body = 'second'",
         .checkResult = "00000000-0000-4000-8000-00000000a11c"},
        {.name = "anon_write_without_grant_is_401",
         .request = post("films", "", R"({"title":"X"})", anon()),
         .status = 401,
         .body = R"({"code":"42501","details":null,"hint":null,"message":"permission denied for table films"})"},
        {.name = "update_hidden_by_row_security_changes_nothing",
         .request = patch("ratings", "id=eq.20000000-0000-4000-8000-000000000001&select=id", R"({"score":1})",
                          user(kBobId), {kRepresentation}),
         .body = "[]",
         .checkSql = "SELECT score FROM ratings WHERE id = '20000000-0000-4000-8000-000000000001'",
         .checkResult = "8"},

        // ---- request errors -------------------------------------------------------------------
        {.name = "nested_path",
         .request = get("films/1", ""),
         .status = 404,
         .body = R"({"code":"PGRST125","details":null,"hint":null,"message":"Invalid path specified in request URL"})"},
        {.name = "rpc_by_get_is_refused", .request = get("rpc/add_them", "a=1&b=2"), .status = 405},
        {.name = "rpc_by_delete_is_refused", .request = del("rpc/add_them", ""), .status = 405},
        {.name = "limited_delete_is_refused_not_widened",
         .request = del("roles", "film_id=eq.4&limit=1&order=actor_id"),
         .status = 400,
         .checkSql = "SELECT count(*) FROM roles WHERE film_id = 4",
         .checkResult = "3"},
        {.name = "unsupported_method",
         .request = request("PUT", "films", "id=eq.1", user(kAliceId), {}, R"({"id":1})"),
         .status = 405},
        {.name = "strict_handling_of_unknown_preferences",
         .request = get("films", "select=id", anon(), {{"prefer", "handling=strict, foo, bar"}}),
         .status = 400,
         .body = R"({"code":"PGRST122","details":"Invalid preferences: foo, bar","hint":null,
                     "message":"Invalid preferences given with handling=strict"})"},
    };
}

void expectConformance(const ConformanceCase& c, int status, const Headers& headers, const QByteArray& body,
                       const testing_support::ClonedDatabase& db)
{
    const QString text = QString::fromUtf8(body);

    EXPECT_EQ(status, c.status) << text.toStdString();
    if (c.body) {
        if (!*c.body) {
            EXPECT_TRUE(body.isEmpty()) << text.toStdString();
        } else {
            QJsonParseError error;
            const QJsonDocument expected = QJsonDocument::fromJson(QByteArray("[") + c.body + "]", &error);
            ASSERT_EQ(error.error, QJsonParseError::NoError) << "bad expectation: " << c.body;
            const QJsonDocument actual = QJsonDocument::fromJson("[" + body + "]", &error);
            ASSERT_EQ(error.error, QJsonParseError::NoError) << "not JSON: " << text.toStdString();
            EXPECT_EQ(actual, expected) << "actual: " << text.toStdString();
        }
    }
    for (const auto& [name, value] : c.headers) {
        QByteArray found;
        for (const auto& [n, v] : headers)
            if (n.compare(name, Qt::CaseInsensitive) == 0)
                found = v;
        EXPECT_EQ(found.toStdString(), value.toStdString()) << name.toStdString();
    }
    if (c.bodyText)
        EXPECT_EQ(text.toStdString(), c.bodyText);
    if (c.bodyOnce) {
        EXPECT_EQ(body.count(c.bodyOnce), 1) << text.toStdString();
    }
    if (c.checkSql) {
        QStringList values;
        for (const QStringList& row : db.query(QString::fromUtf8(c.checkSql)))
            values << row.value(0);
        EXPECT_EQ(values.join(u'|').toStdString(), c.checkResult) << c.checkSql;
    }
}

} // namespace rest_testing
