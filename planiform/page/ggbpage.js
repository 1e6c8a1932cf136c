/*
  The geometry page: a JSXGraph board with four drawing tools (point, segment, circle,
  text) and a move tool, an input box for the same four kinds of elements, and the
  contract with its host:

    setBase64Value(text)      load a .ggb document given as base64 text (a second argument,
                              the size of the parse's pieces, is the benchmark's)
    getBase64Value("")        write the shown document's base64 text into "ggbvalue"
    applyInputBoxValue(text)  apply the text, or the input box when it is empty
    "ggbvalue"                reads "GGBInit" once the page is ready
    "UpdatedUIView"           the share button; clicked after each change, with the
                              document's base64 text in "ggbvalue"
    ggbPageState()            what the page shows, whether it is still drawing, and the
                              keys it answered meanwhile

  A document the page cannot edit is drawn read-only from its elements, read as data
  (GgbDocument.opening), and given back exactly as it came. A document is checked and
  drawn in slices across turns of the page's event loop, so the page answers a person
  whatever the document holds. No text of a document is ever
  run: the page hands none to a reader that compiles it, JSXGraph shows texts and labels
  as they stand, and the page's policy allows no eval.
*/
(function () {
  "use strict";

  var READY_VALUE = "GGBInit";
  var POINT_COLOUR = "#1565c0";
  var LINE_COLOUR = "#333333";
  var HIT_TOLERANCE = 0.15;

  var board = null;
  var view = null;         // the origin and scales of the board, kept at every size
  var current = null;      // the editable document, or null while read-only
  var original = null;     // the base64 text of a read-only document
  var refused = false;     // the read-only document is not shown at all
  var shapes = new Map();  // label -> JSXGraph element (names are data: never a plain object)
  var tool = "move";
  var picked = [];         // points chosen so far by the segment or circle tool

  function $(id) {
    return document.getElementById(id);
  }

  function note(text) {
    $("note").textContent = text || "";
  }

  function colourOf(item, fallback) {
    var node = item.element && item.element.getElementsByTagName("objColor")[0];
    if (!node) return fallback;
    var c = ["r", "g", "b"].map(function (a) { return Math.max(0, Math.min(255, Number(node.getAttribute(a)) || 0)); });
    return "rgb(" + c.join(",") + ")";
  }

  // Texts and labels are shown as they stand: never parsed as JessieCode, never compiled,
  // never set as HTML.
  JXG.Options.text.parse = false;
  JXG.Options.text.display = "internal";
  JXG.Options.label.parse = false;
  JXG.Options.label.display = "internal";
  JXG.Options.jc.compile = false;

  // ---- work in slices

  // Opening a document (the page's own check, GgbDocument.opening) and drawing it are
  // units of work: a step of the check, one element, one line of a text. The page reads
  // its clock after each unit, and once a slice has run SLICE_MILLIS it leaves the rest
  // to a later turn of its event loop, where a key or a click waiting meanwhile is
  // answered first. What one unit costs stays small by what it is: the check's steps are
  // bounded pieces of work, and a text is read and laid out a line at a time (at most
  // LINE_CHARS characters, GgbDocument.textLineSteps), each line as it is drawn, so a
  // slice ends soon after it has run its time whatever the document holds. The
  // characters of texts each unit read are counted (`reading`), and the most one unit
  // read is reported.
  var SLICE_MILLIS = 30;
  var LINE_CHARS = 160;
  var LINE_PIXELS = 20;
  var work = null;         // { steps, slices, longest, textChars, started, finished } while a document is drawn
  var lastWork = { slices: 0, longest: 0, textChars: 0, started: 0, finished: 0 };
  var reading = { chars: 0 };  // characters of texts the unit of work running now has read
  var keysAnswered = [];   // { key, drawing, slices }: the keys the page answered, and when
  var nextTurn = new MessageChannel();
  nextTurn.port1.onmessage = function () {
    if (work) runSlice(work);
  };

  function startWork(steps) {
    work = { steps: steps, slices: 0, longest: 0, textChars: 0, started: performance.now(), finished: 0 };
    runSlice(work);
  }

  function runSlice(job) {
    var start = performance.now();
    var done = false;
    job.slices++;
    try {
      do {
        reading.chars = 0;
        done = job.steps.next().done;
        job.textChars = Math.max(job.textChars, reading.chars);
      } while (!done && performance.now() - start < SLICE_MILLIS);
    } catch (e) {
      done = true;
      throw e;
    } finally {
      job.longest = Math.max(job.longest, performance.now() - start);
      if (done && work === job) {
        job.finished = performance.now();
        work = null;
        lastWork = job;
      }
      if (!done) nextTurn.port2.postMessage(0);
    }
  }

  // A text's direction, read a line's characters a unit, then its lines, each given as
  // the unit that draws it reads it.
  function* directionOf(text) {
    var direction = yield* GgbDocument.directionSteps(text, LINE_CHARS, reading);
    yield;
    return direction;
  }

  function linesOf(text) {
    return GgbDocument.textLineSteps(text, LINE_CHARS, reading);
  }

  // A text node is laid out as it is drawn: its cost falls within the unit that drew it,
  // and no later moment lays out many texts at once. A text right to left is laid out in
  // its own direction, its left end kept at its place as a text left to right keeps it.
  function layOut(node, direction) {
    if (!node) return;
    if (direction === "rtl") {
      node.style.direction = "rtl";
      node.style.textAnchor = "end";
    }
    if (node.getBBox) node.getBBox();
  }

  // ---- the board

  // The board's origin lies xZero, yZero pixels from its top-left corner and a unit is
  // `scale` pixels across and `yScale` up and down, at every size of the board: a size
  // the page has before its window settles (none at all while it is out of sight) never
  // stretches the plane, so a circle stays round.
  function fitBoard() {
    var box = $("board");
    var width = box.clientWidth;
    var height = box.clientHeight;
    if (!board || !view || width <= 0 || height <= 0) return;
    if (board.canvasWidth !== width || board.canvasHeight !== height) board.resizeContainer(width, height, true, true);
    if (board.unitX !== view.scale || board.unitY !== view.yScale) board.setBoundingBox(boxOf(width, height), false);
    if (board.origin.scrCoords[1] !== view.xZero || board.origin.scrCoords[2] !== view.yZero)
      board.moveOrigin(view.xZero, view.yZero);
  }

  function boxOf(width, height) {
    return [-view.xZero / view.scale, view.yZero / view.yScale,
            (width - view.xZero) / view.scale, -(height - view.yZero) / view.yScale];
  }

  // Grid lines stay at least this many pixels apart: the grid's step is a unit, or the
  // smallest of 2, 5, 10, 20, ... units that keeps them so.
  var GRID_PIXELS = 10;

  function gridStep(scale) {
    var step = 1;
    for (var n = 0; step * scale < GRID_PIXELS; n++) step *= n % 3 === 1 ? 2.5 : 2;
    return step;
  }

  // The board shown before is taken down an element at a time, a unit of work each (a
  // board of many texts costs as long to take down as to draw), then freed.
  function* clearingBoard() {
    var old = board;
    board = null;
    if (!old) return;
    var ids = Object.keys(old.objects);
    for (var i = 0; i < ids.length; i++) {
      var element = old.objects[ids[i]];
      if (!element) continue;
      delete old.objects[ids[i]];
      element.remove();
      yield;
    }
    JXG.JSXGraph.freeBoard(old);
  }

  function* makingBoard(shown) {
    yield* clearingBoard();
    Array.prototype.forEach.call(document.querySelectorAll("#board > svg.picture"), function (layer) {
      layer.parentNode.removeChild(layer);
    });
    yield;
    shapes = new Map();
    picked = [];
    view = shown;
    board = JXG.JSXGraph.initBoard("board", {
      originX: view.xZero,
      originY: view.yZero,
      unitX: view.scale,
      unitY: view.yScale,
      keepaspectratio: false,
      axis: view.axes,
      grid: view.grid ? { gridX: gridStep(view.scale), gridY: gridStep(view.yScale) } : false,
      showCopyright: false,
      showNavigation: false,
      // The page fits the board to its box itself (fitBoard): JSXGraph's own fitting
      // stretches the plane to a box that changes before the window settles.
      resize: { enabled: false },
      pan: { enabled: false },
      zoom: { enabled: false, wheel: false }
    });
    fitBoard();
    board.on("down", onDown);
    board.on("up", onUp);
  }

  function draw(item) {
    return runNow(drawing(item));
  }

  function runNow(steps) {
    for (;;) {
      var step = steps.next();
      if (step.done) return step.value;
    }
  }

  // Draws the item, a unit of work at a time: a text's first line is its shape (the one
  // a person moves), each line after it follows the first.
  function* drawing(item) {
    var shape;
    var common = { name: item.label, fixed: false, highlight: true };
    if (item.kind === "point") {
      shape = board.create("point", [item.x, item.y], JXG.merge(common, {
        size: 3, fillColor: colourOf(item, POINT_COLOUR), strokeColor: colourOf(item, POINT_COLOUR), withLabel: true
      }));
    } else if (item.kind === "segment") {
      shape = board.create("segment", [shapes.get(item.from), shapes.get(item.to)], JXG.merge(common, {
        strokeColor: colourOf(item, LINE_COLOUR), strokeWidth: 2, withLabel: false
      }));
    } else if (item.kind === "circle") {
      shape = board.create("circle", [shapes.get(item.center), shapes.get(item.through)], JXG.merge(common, {
        strokeColor: colourOf(item, LINE_COLOUR), strokeWidth: 2, fillColor: "none", withLabel: false
      }));
    } else {
      // A function gives each line as it stands (JSXGraph parses a string).
      var text = String(item.text);
      var direction = yield* directionOf(text);
      var lines = linesOf(text);
      var colour = colourOf(item, "#000000");
      var looks = { display: "internal", parse: false, fontSize: 16, withLabel: false, strokeColor: colour };
      var first = lines.next().value;
      shape = board.create("text", [item.x, item.y, function () { return first; }], JXG.merge(common, looks));
      layOut(shape.rendNode, direction);
      shapes.set(item.label, shape);
      for (var n = 1; ; n++) {
        yield;
        var line = lines.next();
        if (line.done) break;
        layOut(followingLine(shape, n, line.value, looks).rendNode, direction);
      }
    }
    shapes.set(item.label, shape);
    return shape;
  }

  // The n-th line of a text after its first, which follows the first wherever it goes.
  function followingLine(first, n, line, looks) {
    return board.create("text", [function () { return first.X(); },
                                 function () { return first.Y() - n * LINE_PIXELS / board.unitY; },
                                 function () { return line; }],
                        JXG.merge(looks, { fixed: true, highlight: false, name: "" }));
  }

  // ---- the picture of a read-only document

  var SVG = "http://www.w3.org/2000/svg";
  // Lines and rays reach this far past their points, beyond any board.
  var FAR = 100000;

  function svgNode(name, attributes, parent) {
    var node = document.createElementNS(SVG, name);
    Object.keys(attributes).forEach(function (a) { node.setAttribute(a, String(attributes[a])); });
    parent.appendChild(node);
    return node;
  }

  // A read-only document is a picture: its shapes (GgbDocument.open's drawing) are drawn
  // straight into a layer over the board, each once, at the place the board's fixed
  // origin and scales give it, so drawing costs the same for every shape, a unit of work
  // each. Texts are text nodes, shown as they stand, laid out a line at a time after the
  // rest.
  function* drawingPicture(drawing) {
    var layer = svgNode("svg", { "class": "picture" }, $("board"));
    var lines = svgNode("g", { "class": "lines" }, layer);
    var dots = svgNode("g", { "class": "points" }, layer);
    var at = new Map();
    var texts = [];
    function screen(x, y) {
      return [view.xZero + x * view.scale, view.yZero - y * view.yScale];
    }
    function beyond(a, b, length) {
      var dx = b[0] - a[0], dy = b[1] - a[1], d = Math.sqrt(dx * dx + dy * dy) || 1;
      return [a[0] + dx / d * length, a[1] + dy / d * length];
    }
    for (var s = 0; s < drawing.length; s++) {
      if (s) yield;
      drawShape(drawing[s]);
    }
    function drawShape(shape) {
      var show = shape.element && shape.element.getElementsByTagName("show")[0];
      var hidden = show && show.getAttribute("object") === "false";
      var stroke = colourOf(shape, LINE_COLOUR);
      var line = { stroke: stroke, "stroke-width": 2, fill: "none", "class": "shape" };
      if (shape.kind === "point") {
        var p = screen(shape.x, shape.y);
        if (shape.label) at.set(shape.label, p);
        if (hidden) return;
        var colour = colourOf(shape, POINT_COLOUR);
        svgNode("circle", { cx: p[0], cy: p[1], r: 3, fill: colour, stroke: colour, "class": "shape" }, dots);
        if (shape.label) svgNode("text", { x: p[0] + 6, y: p[1] - 6, fill: colour, "font-size": 14 }, dots).textContent = shape.label;
      } else if (hidden) {
        return;
      } else if (shape.kind === "segment" || shape.kind === "line" || shape.kind === "ray") {
        var from = at.get(shape.from), to = at.get(shape.to);
        var start = shape.kind === "line" ? beyond(to, from, FAR) : from;
        var end = shape.kind === "segment" ? to : beyond(from, to, FAR);
        svgNode("line", JXG.merge(line, { x1: start[0], y1: start[1], x2: end[0], y2: end[1] }), lines);
      } else if (shape.kind === "circle") {
        var c = at.get(shape.center);
        var through = at.get(shape.through);
        var r = "through" in shape ? Math.sqrt(Math.pow((through[0] - c[0]) / view.scale, 2) +
                                               Math.pow((through[1] - c[1]) / view.yScale, 2))
                                   : shape.radius;
        svgNode("ellipse", JXG.merge(line, { cx: c[0], cy: c[1], rx: r * view.scale, ry: r * view.yScale }), lines);
      } else if (shape.kind === "polygon") {
        var corners = shape.points.map(function (label) { return at.get(label).join(","); }).join(" ");
        svgNode("polygon", JXG.merge(line, { points: corners, fill: stroke, "fill-opacity": 0.1 }), lines);
      } else {
        texts.push(shape);
      }
    }
    for (var t = 0; t < texts.length; t++) {
      var shape = texts[t];
      var q = screen(shape.x, shape.y);
      var text = String(shape.text);
      var direction = yield* directionOf(text);
      var lines = linesOf(text);
      for (var n = 0; ; n++) {
        yield;
        var line = lines.next();
        if (line.done) break;
        var node = svgNode("text", { x: q[0], y: q[1] + n * LINE_PIXELS, fill: colourOf(shape, "#000000"),
                                     "font-size": 16, "class": n ? "line" : "shape" }, dots);
        node.textContent = line.value;
        layOut(node, direction);
      }
    }
  }

  function setReadOnly(on) {
    document.body.classList.toggle("readonly", on);
    $("inputbox").disabled = on;
  }

  // Opens the document's text and draws it, in units of work. Until it is drawn the page
  // gives the text back as it came, and its input field keeps taking what a person types:
  // a line entered meanwhile draws the document to its end first and then acts on it
  // (applyInputBoxValue), so nothing typed while the page draws is lost. Only a document
  // found read-only closes the field.
  function* showing(text, pieceChars) {
    current = null;
    original = text;
    refused = false;
    setReadOnly(false);
    note("");
    var opened = yield* GgbDocument.opening(text, pieceChars);
    if (work) work.parse = opened.parse;
    yield;
    if (opened.document) yield* loadingEditable(opened.document);
    else yield* loadingReadOnly(text, opened);
  }

  function* loadingEditable(doc) {
    yield* makingBoard(doc.view);
    for (var i = 0; i < doc.items.length; i++) {
      yield;
      yield* drawing(doc.items[i]);
    }
    current = doc;
    original = null;
    setReadOnly(false);
  }

  // A document the page cannot edit: drawn from its elements (GgbDocument.open read
  // them as data, within the page's bounds), or, when it was refused, not shown at
  // all. Either way it is given back exactly as it came.
  function* loadingReadOnly(text, opened) {
    refused = opened.refused;
    setReadOnly(true);
    yield* makingBoard(opened.view || { xZero: 400, yZero: 300, scale: 50, yScale: 50, axes: false, grid: false });
    if (refused) {
      note(opened.past ? "This document holds " + pastWords(opened.past, opened.bound) + "; it is kept as it is."
                       : "This document is damaged, too large or not a geometry document; it is kept as it is.");
    } else {
      yield* drawingPicture(opened.drawing);
      note("Read-only: this document holds parts this page cannot edit.");
    }
    console.log("read-only document: " + opened.reason);
  }

  // What a document or a text is past, in the words the person reads: a bound of what
  // the board draws, not damage.
  function pastWords(past, bound) {
    if (past === "elements") return "more than " + bound + " elements, more than this board draws";
    if (past === "characters") return "more than " + bound + " characters of texts, more than this board draws";
    if (past === "marks") return "a letter carrying more than " + bound + " marks, more than this board draws";
    return "texts that change their writing (script, direction or line) more often than any worksheet of their " +
           "size, more than this board draws";
  }

  // ---- changes

  function currentText() {
    return current ? current.toBase64() : original || "";
  }

  // Every change is shared: the share button puts the document into "ggbvalue" first.
  function changed() {
    $("UpdatedUIView").click();
  }

  function round2(value) {
    return Math.round(value * 100) / 100;
  }

  function pointUnder(event) {
    var hits = board.getAllObjectsUnderMouse(event);
    for (var i = 0; i < hits.length; i++) {
      if (hits[i].elementClass === JXG.OBJECT_CLASS_POINT && current.item(hits[i].name)) return hits[i].name;
    }
    return null;
  }

  // The document takes an added item only while it stays one the page itself opens, and
  // so one the program keeps: else the item is taken back. Why it was not taken, or null
  // once it is drawn.
  function keep(item) {
    var why = current.refusal();
    if (why) {
      current.takeBack(item);
      return why.past ? "Not added: the document would hold " + pastWords(why.past, why.bound) + "."
                      : "Not added: the document would no longer open (" + why.reason + ").";
    }
    draw(item);
    return null;
  }

  var TEXT_TOO_LONG = "A text holds at most " + GgbDocument.maxTextChars +
                      " characters (a quote or a backslash counts as two); it was not added.";

  // Why a typed text is not taken, in the words a refused document gets, or null: the
  // document's rules hold for it before it is added.
  function typedTextRefusal(text) {
    if (!GgbDocument.textFits(text)) return TEXT_TOO_LONG;
    var past = GgbDocument.textWithinMarks(text) ? current.textPast(text) : { past: "marks", bound: GgbRules.textMarks };
    return past ? "Not added: the document would hold " + pastWords(past.past, past.bound) + "." : null;
  }

  // The label of a new point at the place, or null when the document cannot take it.
  function newPoint(x, y) {
    var item = current.addPoint(round2(x), round2(y));
    var why = keep(item);
    note(why);
    return why ? null : item.label;
  }

  function highlightPicked(on) {
    picked.forEach(function (label) {
      if (shapes.has(label))
        shapes.get(label).setAttribute({ strokeColor: on ? "#e53935" : colourOf(current.item(label), POINT_COLOUR) });
    });
  }

  function pickPoint(label) {
    picked.push(label);
    highlightPicked(true);
    if (picked.length < 2) return false;
    highlightPicked(false);
    var pair = picked;
    picked = [];
    var item = tool === "segment" ? current.addSegment(pair[0], pair[1]) : current.addCircle(pair[0], pair[1]);
    if (item) note(keep(item));
    return true;
  }

  function onDown(event) {
    if (!current || tool === "move") return;
    var at = board.getUsrCoordsOfMouse(event);
    var hit = pointUnder(event);
    if (tool === "point") {
      if (!hit && newPoint(at[0], at[1])) changed();
    } else if (tool === "segment" || tool === "circle") {
      var label = hit || newPoint(at[0], at[1]);
      if (label && (pickPoint(label) || !hit)) changed();
    } else if (tool === "text") {
      openTextEntry(at[0], at[1], event);
    }
  }

  // A drag may move points directly or through a segment or circle between them: every
  // place is read back after the button is released.
  function onUp() {
    if (!current) return;
    var any = false;
    current.items.forEach(function (item) {
      var shape = shapes.get(item.label);
      if (shape && (item.kind === "point" || item.kind === "text"))
        any = current.move(item.label, shape.X(), shape.Y()) || any;
    });
    if (any) changed();
  }

  // ---- the text tool: a line of input at the clicked place

  function openTextEntry(x, y, event) {
    var entry = $("textentry");
    var box = $("board").getBoundingClientRect();
    entry.style.left = Math.round(event.clientX - box.left) + "px";
    entry.style.top = Math.round(event.clientY - box.top) + "px";
    entry.value = "";
    entry.style.display = "block";
    entry.dataset.x = String(round2(x));
    entry.dataset.y = String(round2(y));
    setTimeout(function () { entry.focus(); }, 0);
  }

  function closeTextEntry(take) {
    var entry = $("textentry");
    if (entry.style.display !== "block") return;
    entry.style.display = "none";
    if (!take || !entry.value || !current) return;
    var refusal = typedTextRefusal(entry.value);
    if (refusal) {
      note(refusal);
      return;
    }
    var item = current.addText(entry.value, Number(entry.dataset.x), Number(entry.dataset.y));
    var why = item && keep(item);
    note(why);
    if (item && !why) changed();
  }

  // ---- the input box

  var NUMBER = "([-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?)";
  var PAIR = "\\(\\s*" + NUMBER + "\\s*,\\s*" + NUMBER + "\\s*\\)";
  var POINT_FORM = new RegExp("^" + PAIR + "$");
  var CURVE_FORM = /^(segment|circle)\s*[[(]\s*([A-Za-z][A-Za-z0-9_]*)\s*,\s*([A-Za-z][A-Za-z0-9_]*)\s*[\])]$/i;
  var TEXT_FORM = new RegExp('^text\\s*[[(]\\s*"((?:[^"\\\\]|\\\\[\\s\\S])*)"\\s*,\\s*' + PAIR + "\\s*[\\])]$", "i");
  var NAMED = /^([A-Za-z][A-Za-z0-9_]*)\s*=\s*(.+)$/;

  // Adds the element a command names; an error text when it cannot.
  function applyCommand(command) {
    var named = NAMED.exec(command);
    var label = named ? named[1] : undefined;
    var body = named ? named[2].trim() : command;
    if (label && !current.isFreeLabel(label)) return "The name " + label + " is taken.";
    var item = null;
    var m;
    if ((m = POINT_FORM.exec(body))) {
      item = current.addPoint(Number(m[1]), Number(m[2]), label);
    } else if ((m = CURVE_FORM.exec(body))) {
      item = m[1].toLowerCase() === "segment" ? current.addSegment(m[2], m[3], label) : current.addCircle(m[2], m[3], label);
      if (!item) return "Name two different points.";
    } else if ((m = TEXT_FORM.exec(body))) {
      var text = m[1].replace(/\\([\s\S])/g, "$1");
      var refusal = typedTextRefusal(text);
      if (refusal) return refusal;
      item = current.addText(text, Number(m[2]), Number(m[3]), label);
      if (!item) return "Give the text.";
    } else {
      return "Use (x, y), Segment(A, B), Circle(A, B) or Text(\"...\", (x, y)).";
    }
    return keep(item);
  }

  // ---- the contract

  // `pieceChars`, when given, is the size of the pieces the construction is parsed in
  // (Infinity: the whole text at once, which the benchmark weighs the page against).
  window.setBase64Value = function (text, pieceChars) {
    startWork(showing(text === undefined || text === null ? "" : String(text), Number(pieceChars) || 0));
  };

  window.getBase64Value = function () {
    $("ggbvalue").value = currentText();
  };

  // The program's own input acts on the document it gave: one still being drawn is drawn
  // to its end first.
  function finishWork() {
    var job = work;
    if (!job) return;
    runNow(job.steps);
    job.finished = performance.now();
    work = null;
    lastWork = job;
  }

  window.applyInputBoxValue = function (text) {
    finishWork();
    if (!current) return;
    var box = $("inputbox");
    var command = (text ? String(text) : box.value).trim();
    if (!command) return;
    var error = applyCommand(command);
    note(error);
    if (error) return;
    if (!text) box.value = "";
    changed();
  };

  // What the page shows, for its tests and for a person checking a document.
  window.ggbPageState = function () {
    return {
      readOnly: !current,
      refused: refused,
      note: $("note").textContent,
      items: current ? current.items.map(function (item) {
        var copy = { kind: item.kind, label: item.label };
        ["x", "y", "from", "to", "center", "through", "text"].forEach(function (k) { if (k in item) copy[k] = item[k]; });
        return copy;
      }) : [],
      shapes: board ? board.objectsList.length + document.querySelectorAll("#board .picture .shape").length : 0,
      // Pixels of a unit across and up and down, where the origin lies (in pixels from
      // the board's top-left corner), and the board's size against its box.
      units: board ? [board.unitX, board.unitY] : [],
      origin: board ? [board.origin.scrCoords[1], board.origin.scrCoords[2]] : [],
      fitted: !!board && board.canvasWidth === $("board").clientWidth && board.canvasHeight === $("board").clientHeight,
      tool: tool,
      picked: picked.length,
      // Whether the page is still opening or drawing a document, the slices it took for
      // the last one and the longest of them (milliseconds), and the keys it answered
      // with whether it was drawing then and after how many slices.
      drawing: !!work,
      slices: (work || lastWork).slices,
      longestSlice: (work || lastWork).longest,
      drawnIn: work ? null : lastWork.finished - lastWork.started,
      // The most characters of texts one unit of the work read (to find a text's direction
      // or its next line), and the most a line holds.
      textStepChars: (work || lastWork).textChars,
      lineChars: LINE_CHARS,
      // How the last document's construction was parsed: in how many pieces, how many of
      // them as documents of their own, and the most characters a reader was given at once
      // (a piece with all it carries), the most characters of its expressions and command
      // inputs one unit of its check read, and the units its count of tags took.
      parsePieces: ((work || lastWork).parse || { pieces: 0 }).pieces,
      parseDocuments: ((work || lastWork).parse || { documents: 0 }).documents,
      largestPiece: ((work || lastWork).parse || { largest: 0 }).largest,
      expressionStepChars: ((work || lastWork).parse || { expressionStep: 0 }).expressionStep,
      tagSteps: ((work || lastWork).parse || { tagSteps: 0 }).tagSteps,
      keys: keysAnswered.slice()
    };
  };

  // ---- start

  function selectTool(name) {
    tool = name;
    highlightPicked(false);
    picked = [];
    closeTextEntry(false);
    Array.prototype.forEach.call(document.querySelectorAll(".tool"), function (button) {
      button.classList.toggle("active", button.dataset.tool === name);
    });
  }

  function start() {
    // Every key the page answers, and whether a document was being drawn meanwhile.
    window.addEventListener("keydown", function (event) {
      keysAnswered.push({ key: event.key, drawing: !!work, slices: work ? work.slices : 0 });
      if (keysAnswered.length > 100) keysAnswered.shift();
    }, true);
    Array.prototype.forEach.call(document.querySelectorAll(".tool"), function (button) {
      button.addEventListener("click", function () { selectTool(button.dataset.tool); });
    });
    $("UpdatedUIView").addEventListener("click", function () { $("ggbvalue").value = currentText(); });
    $("inputbox").addEventListener("keydown", function (event) {
      if (event.key === "Enter") window.applyInputBoxValue("");
    });
    var entry = $("textentry");
    entry.addEventListener("keydown", function (event) {
      if (event.key === "Enter") closeTextEntry(true);
      else if (event.key === "Escape") closeTextEntry(false);
    });
    entry.addEventListener("blur", function () { closeTextEntry(true); });
    // The origin and the scales stay; the board shows more or less of the plane.
    window.addEventListener("resize", fitBoard);
    if (window.ResizeObserver) new ResizeObserver(fitBoard).observe($("board"));
    selectTool("move");
    var empty = GgbDocument.fromXml(window.GgbEmptyDocumentXml);
    runNow(loadingEditable(empty));
    $("ggbvalue").value = READY_VALUE;
  }

  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start);
  else start();
})();
