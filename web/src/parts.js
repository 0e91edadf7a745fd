// The further parts of the page's long drawings (the map, the long tables),
// one a frame, each once the last frame is painted: all of them wait in one
// line, so that a frame takes in one part whichever drawing it belongs to,
// and the map's parts go before the tables', which lie below it.
const waiting = { first: [], later: [] };
let asked = false;

function ask() {
  if (asked || (!waiting.first.length && !waiting.later.length)) return;
  asked = true;
  requestAnimationFrame(() => setTimeout(() => {
    asked = false;
    const run = waiting.first.shift() ?? waiting.later.shift();
    try {
      run();
    } finally {
      // A part that failed stops no other drawing.
      ask();
    }
  }));
}

// Runs run in a frame of its own to come; first puts it before every part
// of a drawing that is not first.
export function nextPart(run, { first = false } = {}) {
  waiting[first ? 'first' : 'later'].push(run);
  ask();
}

// Resolves once no part of any drawing waits and the frame that took in the
// last one is painted. The page ends and starts its workers only then: a
// worker ended or started gives back or maps its memory, which holds up the
// page's own thread meanwhile, and the frame that drew a file's first rows
// beside it took twice its time.
export function drawingsDone() {
  return new Promise((resolve) => {
    const check = () => (waiting.first.length || waiting.later.length ? nextPart(check) : resolve());
    nextPart(check);
  });
}
