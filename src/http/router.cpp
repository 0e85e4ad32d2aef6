// Path canonicalisation and routing. Canonicalisation works on the escaped path,
// so percent-encoded dots and slashes are left for the handlers to judge.
#include "http/router.hpp"

#include "http/message.hpp"

namespace velandrix::http {

namespace {

// Sends a request to a handler by its decoded path, but only once its escaped path equals the
// canonical form. Any other spelling is answered with a redirect that carries the query along, and
// a GET or HEAD also gets a small HTML link, for which the location is escaped here. An exact
// route comes before the catch-all, and a 404 is the last resort.
std::string escapeHtml(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&#34;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

void redirectTo(const Request& request, Reply& reply, const std::string& canonical) {
    std::string location = canonical;
    if (!request.target.query.empty()) location += "?" + request.target.query;
    // Escaping runs after the query is joined on, so non-ASCII bytes in either part are encoded.
    location = escapeNonAscii(location);
    // Unlike 301 or 302, status 307 obliges the client to repeat the same method, so a POST stays
    // a POST.
    reply.status = 307;
    reply.set(boost::beast::http::field::location, location);
    if (request.isGetOrHead()) {
        reply.set(boost::beast::http::field::content_type, "text/html; charset=utf-8");
        reply.setText("<a href=\"" + escapeHtml(location) + "\">Temporary Redirect</a>.\n");
    }
}

}  // namespace

void Router::handle(std::string path, Handler handler) {
    // Registering a path a second time replaces its earlier handler.
    exact_.insert_or_assign(std::move(path), std::move(handler));
}

void Router::handleOthers(Handler handler) {
    others_ = std::move(handler);
}

void Router::serve(const Request& request, Reply& reply) const {
    const std::string canonical = canonicalPath(request.target.escapedPath);
    // An empty escaped path also differs from its canonical "/", so it is redirected.
    if (canonical != request.target.escapedPath) {
        redirectTo(request, reply, canonical);
        return;
    }
    if (auto route = exact_.find(request.target.path); route != exact_.end()) {
        route->second(request, reply);
    } else if (others_) {
        others_(request, reply);
    } else {
        errorReply(reply, notFoundText, 404);
    }
}

}  // namespace velandrix::http
