#pragma once
// The request headers that shape a REST reply: Prefer, Accept, Range and Content-Type.
#include "rest_handler.h"

#include <QStringList>
#include <optional>

namespace localbase::rest {

struct Preferences {
    enum class Return { Minimal, HeadersOnly, Representation };
    enum class Count { None, Exact, Planned, Estimated };
    enum class Resolution { None, MergeDuplicates, IgnoreDuplicates };

    Return returning = Return::Minimal;
    bool returnGiven = false;
    Count count = Count::None;
    Resolution resolution = Resolution::None;
    QStringList applied; // for the Preference-Applied header, in request order
};

// Rows requested by a Range header ("0-49", "10-"), zero-based and inclusive.
struct RowRange {
    qint64 first = 0;
    std::optional<qint64> last;
};

class RequestHeaders {
public:
    explicit RequestHeaders(const HttpRequest& request);

    // Every value of a header (names are lower-case), joined with ", ".
    QByteArray value(const QByteArray& name) const;

    // Throws PGRST122 under "handling=strict" when a preference is not understood.
    Preferences preferences() const;
    // What the Accept header asks for: a JSON array (also for */* or no header), one JSON object
    // (application/vnd.pgrst.object+json) or CSV (text/csv); the first acceptable entry wins.
    // Throws 406 (PGRST107) when nothing acceptable is asked for.
    enum class Media { Json, Object, Csv };
    Media accepted() const;
    // The Range header for reads; throws PGRST103 (416) for an inverted range.
    std::optional<RowRange> range() const;
    // Throws 415 (PGRST107) when a body is not sent as JSON.
    void requireJsonBody() const;

private:
    const HttpRequest& m_request;
};

} // namespace localbase::rest
