#include "web_pages.h"

namespace standin {
namespace {

const char* const kHead = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>Halvorine Core</title>
<style>
body { background: #0e0c14; color: #e8e4f0; font: 15px sans-serif; margin: 2em; }
a { color: #a35ff5; } li { margin: .3em 0; }
</style></head><body>
)";

// Every page tells the stand-in what it found in its session storage, so tests can see
// whether the hand-off reached it.
const char* const kReportScript = R"(
<script>
const token = sessionStorage.getItem('sc-token');
function report(extra) {
  const seen = Object.assign({
    page: location.pathname, origin: location.origin,
    token_present: token !== null, token: token,
    initialized: sessionStorage.getItem('halvorine-native-session-initialized')
  }, extra || {});
  return fetch(REPORT_URL, { method: 'POST', headers: { 'Content-Type': 'text/plain' },
                             body: JSON.stringify(seen) });
}
</script>
)";

const char* const kMainBody = R"(
<h1 id="status">Not signed in</h1>
<ul id="albums"></ul>
<p><a id="export" href="/api/v1/exports/library.zip">Export library</a></p>
<ul>
<li><a id="other-port" href="http://127.0.0.1:AGENT_PORT/foreign">A page on another port</a></li>
<li><a id="https" href="https://example.org/halvorine">An https page</a></li>
<li><a id="mailto" href="mailto:support@example.org">Mail support</a></li>
<li><a id="blank" href="/second" target="_blank">Open in a new window</a></li>
<li><a id="frame" href="/frame">A page with an https frame</a></li>
<li><button id="forget" onclick="sessionStorage.removeItem('sc-token'); report({forgot: true});">Forget session</button></li>
</ul>
<script>
async function main() {
  if (!token) { report(); return; }
  document.getElementById('export').href =
      '/api/v1/exports/library.zip?token=' + encodeURIComponent(token);
  let reply;
  try {
    reply = await fetch('/api/v1/library/catalogue/albums',
                        { headers: { 'Authorization': 'Bearer ' + token } });
  } catch (error) {  // a token no header can carry: still say what arrived
    report({ catalogue_error: String(error) });
    return;
  }
  if (!reply.ok) { report({ catalogue_status: reply.status }); return; }
  const albums = (await reply.json()).albums;
  document.getElementById('status').textContent = 'Signed in';
  const list = document.getElementById('albums');
  for (const album of albums.slice(0, 5)) {
    const item = document.createElement('li');
    item.textContent = (album.title || '(untitled)') + ' — ' + album.artist;
    list.appendChild(item);
  }
  report({ catalogue_status: reply.status, albums: albums.length });
}
main();
</script>
)";

const char* const kSecondBody = R"(
<h1>Second page</h1><p><a href="/">Back</a></p>
<script>report();</script>
)";

const char* const kFrameBody = R"(
<h1>Framed page</h1>
<iframe id="outside" src="https://example.org/framed" width="400" height="200"></iframe>
<iframe id="foreign" src="http://127.0.0.1:AGENT_PORT/foreign" width="400" height="200"></iframe>
<script>report();</script>
)";

// Searching resumes after the inserted text, so a replacement that contains the pattern is not
// scanned again.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::string page(const char* body, const std::string& reportUrl, int agentPort) {
    std::string html = std::string(kHead) + kReportScript + body + "</body></html>\n";
    // REPORT_URL becomes a quoted JavaScript string literal, while AGENT_PORT is inserted as a
    // bare number in the links and frames.
    replaceAll(html, "REPORT_URL", "'" + reportUrl + "'");
    replaceAll(html, "AGENT_PORT", std::to_string(agentPort));
    return html;
}

} // namespace

std::string webPage(const std::string& path, int agentPort) {
    // Any path other than "/second" or "/frame" gets the main page.
    const char* body = path == "/second" ? kSecondBody : path == "/frame" ? kFrameBody : kMainBody;
    return page(body, "/test/report", agentPort);
}

// The report URL is absolute so that the post reaches the core port from the agent's origin. The
// body has no AGENT_PORT, so the 0 is never inserted.
std::string foreignPage(int corePort) {
    return page("<h1>Another origin</h1><script>report();</script>",
                "http://127.0.0.1:" + std::to_string(corePort) + "/test/report", 0);
}

} // namespace standin
