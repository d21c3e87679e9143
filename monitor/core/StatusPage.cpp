/*
 * Holds the whole status page as one constant text and hands it out as bytes; nothing is filled in
 * on the server. In the browser, poll() fetches the JSON and show() writes its fields into the
 * elements by id, so a key renamed in statusJson must be renamed in show() too. A 503 also reaches
 * onload, but its plain text does not parse, so fail() reports "bad answer". fail() replaces the
 * state line and hides the headline, while the other fields keep their last values. A bar is three
 * percent high per level, held within 0 to 100: level 4 gives 12% and turns green, level 34 is
 * already full.
 */
#include "StatusPage.h"

namespace Cardwyn {

namespace {
// Texts from the status go in with textContent only, never as markup.
const char Page[] = R"html(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Cardwyn</title>
<style>
body{font-family:sans-serif;margin:0;padding:12px;background:#f4f4f4;color:#222;max-width:40em}
h1{font-size:1.3em;margin:0 0 8px}
.box{background:#fff;border-radius:6px;padding:10px;margin-bottom:10px;box-shadow:0 1px 2px #0002}
.state{font-weight:bold;font-size:1.1em}
.ok{color:#176b17}.bad{color:#a11}
#headline{font-weight:bold;font-size:1.2em;padding:10px;border-radius:6px;margin-bottom:10px;background:#a11;color:#fff}
#headline.hidden{display:none}
.stale,.stale .bar div,.stale .bar.good div{color:#999;background-color:transparent}
.stale .bar div,.stale .bar.good div{background:#bbb}
#age{font-size:.9em;color:#a11}
table{border-collapse:collapse;width:100%}td{padding:2px 4px;vertical-align:top}td:first-child{color:#555;width:40%}
#bars{display:flex;align-items:flex-end;gap:6px;height:130px;border-bottom:1px solid #888}
.bar{flex:1;display:flex;flex-direction:column;justify-content:flex-end;align-items:center;height:100%}
.bar div{width:70%;background:#800000;min-height:1px}
.bar.good div{background:#176b17}
#prns{display:flex;gap:6px}#prns span{flex:1;text-align:center;font-family:monospace}
ul{margin:0;padding-left:1.2em}
</style></head>
<body>
<h1>Cardwyn <span id="port"></span></h1>
<div id="headline" class="hidden"></div>
<div class="box"><div id="state" class="state">Loading...</div><div id="age"></div><div id="fix"></div></div>
<div class="box" id="receiver"><div id="bars"></div><div id="prns"></div><div id="sats"></div></div>
<div class="box"><table>
<tr id="pdoprow"><td>PDOP</td><td id="pdop"></td></tr>
<tr><td>Lines today</td><td id="lines"></td></tr>
<tr><td>Coverage today</td><td id="coverage"></td></tr>
<tr><td>Day log</td><td id="daylog"></td></tr>
<tr><td>Last write</td><td id="lastwrite"></td></tr>
<tr><td>Write failures</td><td id="failures"></td></tr>
<tr><td>Port retries</td><td id="retries"></td></tr>
<tr><td>Stream clients</td><td id="clients"></td></tr>
<tr><td>Event program</td><td id="onevent"></td></tr>
<tr><td>Updated</td><td id="updated"></td></tr>
</table></div>
<div class="box">Today's events (UTC)<ul id="events"></ul></div>
<script>
"use strict";
function $(id){return document.getElementById(id);}
function text(id,t){$(id).textContent=t;}
function clock(iso){return iso?iso.substring(11)+" UTC":"none";}
function size(n){return n<1024?n+" B":n<1048576?(n/1024).toFixed(1)+" KiB":(n/1048576).toFixed(1)+" MiB";}
function show(s){
  text("port",s.port);
  var st=$("state");
  var hl=$("headline");
  hl.textContent=s.notLogging||"";
  hl.className=s.notLogging?"":"hidden";
  st.textContent=s.stateText;
  st.className="state "+(s.receiving?"ok":"bad");
  text("age",s.stale?s.lastLineText:"");
  text("fix",s.fixMode===null?"No fix line yet":"Fix, mode: "+s.fixMode);
  ["fix","receiver","pdoprow"].forEach(function(id){$(id).className=(id==="receiver"?"box":"")+(s.stale?" stale":"");});
  var bars=$("bars"),prns=$("prns");
  bars.textContent="";prns.textContent="";
  s.bars.forEach(function(b){
    var d=document.createElement("div");d.className="bar"+(b.level>=4?" good":"");
    var f=document.createElement("div");f.style.height=Math.min(100,Math.max(0,b.level)*3)+"%";
    d.appendChild(f);bars.appendChild(d);
    var p=document.createElement("span");p.textContent=b.prn;prns.appendChild(p);
  });
  text("sats",s.satellitesListed+" listed, "+s.satellitesWithSignal+" with signal, "+s.satellitesGood+" good");
  text("pdop",s.pdop===null?"none":String(s.pdop));
  text("lines",String(s.linesToday));
  text("coverage",s.coverageText);
  text("daylog",s.dayLog.name+", "+size(s.dayLog.bytes));
  text("lastwrite",clock(s.dayLog.lastWrite)+(s.dayLog.failure?" - FAILING: "+s.dayLog.failure:""));
  text("failures",String(s.dayLog.writeFailures));
  text("retries",s.retriesText);
  text("clients",String(s.serveClients));
  text("onevent",s.onEvent?(s.onEvent.program+(s.onEvent.lastFailure?" - "+s.onEvent.lastFailure:"")+
    (s.onEvent.dropped?", "+s.onEvent.dropped+" dropped":"")):"none");
  text("updated",clock(s.time));
  var ev=$("events");ev.textContent="";
  if(!s.events.length){var n=document.createElement("li");n.textContent="none";ev.appendChild(n);}
  s.events.slice().reverse().forEach(function(e){
    var li=document.createElement("li");
    li.textContent=e.time.substring(11)+" "+e.event+(e.detail?": "+e.detail:"");ev.appendChild(li);
  });
}
function poll(){
  var r=new XMLHttpRequest();
  r.open("GET","/status.json");
  r.timeout=3000;
  r.onload=function(){try{show(JSON.parse(r.responseText));}catch(e){fail("bad answer");}};
  r.onerror=r.ontimeout=function(){fail("monitor not reachable");};
  r.send();
}
function fail(why){var st=$("state");$("headline").className="hidden";st.textContent="No answer from the monitor ("+why+")";st.className="state bad";}
poll();setInterval(poll,1000);
</script></body></html>
)html";
} // namespace

// TStatusHttp::answerTo calls this in the status server's thread for "/", before it looks at the
// board's published facts. The page therefore loads even while the monitor's thread is stuck and
// /status.json gets a 503; the browser then shows the failure in the page itself. The bytes are
// the same on each call, and since the text is constant and no state is kept here, calls need no
// lock. For HEAD the body is still passed to answer(), which takes its size for Content-Length and
// leaves the bytes out.
QByteArray statusPageHtml() {
    // fromRawData wraps the array without copying it, which holds only because Page has static
    // storage and outlives each QByteArray made here; a local buffer would leave the result
    // dangling. sizeof counts the literal's closing zero byte, so one is taken off: for "abc" it
    // is 4 and 3 bytes are served. Without that, Content-Length would be one too high and a zero
    // byte would follow the closing html tag. Page must stay an array, as sizeof of a pointer
    // would give the pointer's size.
    return QByteArray::fromRawData(Page, sizeof(Page) - 1);
}

} // namespace Cardwyn
