/*
  The geometry page: a JSXGraph board with four drawing tools (point, segment, circle,
  text) and a move tool, an input box for the same four kinds of elements, and the
  contract with its host:

    setBase64Value(text)      load a .ggb document given as base64 text
    getBase64Value("")        write the shown document's base64 text into "ggbvalue"
    applyInputBoxValue(text)  apply the text, or the input box when it is empty
    "ggbvalue"                reads "GGBInit" once the page is ready
    "UpdatedUIView"           the share button; clicked after each change, with the
                              document's base64 text in "ggbvalue"

  A document the page cannot edit is shown through JSXGraph's GeoGebra reader, read-only,
  and given back exactly as it came.
*/
(function () {
  "use strict";

  var READY_VALUE = "GGBInit";
  var POINT_COLOUR = "#1565c0";
  var LINE_COLOUR = "#333333";
  var HIT_TOLERANCE = 0.15;

  var board = null;
  var current = null;      // the editable document, or null while read-only
  var original = null;     // the base64 text of a read-only document
  var refused = false;     // the read-only document is not shown at all
  var shapes = {};         // label -> JSXGraph element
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

  // ---- the board

  function makeBoard(view) {
    if (board) JXG.JSXGraph.freeBoard(board);
    shapes = {};
    picked = [];
    var box = $("board");
    var width = box.clientWidth || 800;
    var height = box.clientHeight || 600;
    board = JXG.JSXGraph.initBoard("board", {
      boundingbox: [-view.xZero / view.scale, view.yZero / view.yScale,
                    (width - view.xZero) / view.scale, -(height - view.yZero) / view.yScale],
      keepaspectratio: false,
      axis: view.axes,
      grid: view.grid,
      showCopyright: false,
      showNavigation: false,
      pan: { enabled: false },
      zoom: { enabled: false, wheel: false }
    });
    board.on("down", onDown);
    board.on("up", onUp);
  }

  function draw(item) {
    var shape;
    var common = { name: item.label, fixed: false, highlight: true };
    if (item.kind === "point") {
      shape = board.create("point", [item.x, item.y], JXG.merge(common, {
        size: 3, fillColor: colourOf(item, POINT_COLOUR), strokeColor: colourOf(item, POINT_COLOUR), withLabel: true
      }));
    } else if (item.kind === "segment") {
      shape = board.create("segment", [shapes[item.from], shapes[item.to]], JXG.merge(common, {
        strokeColor: colourOf(item, LINE_COLOUR), strokeWidth: 2, withLabel: false
      }));
    } else if (item.kind === "circle") {
      shape = board.create("circle", [shapes[item.center], shapes[item.through]], JXG.merge(common, {
        strokeColor: colourOf(item, LINE_COLOUR), strokeWidth: 2, fillColor: "none", withLabel: false
      }));
    } else {
      shape = board.create("text", [item.x, item.y, item.text], JXG.merge(common, {
        display: "internal", fontSize: 16, strokeColor: colourOf(item, "#000000"), withLabel: false
      }));
    }
    shapes[item.label] = shape;
    return shape;
  }

  function setReadOnly(on) {
    document.body.classList.toggle("readonly", on);
    $("inputbox").disabled = on;
  }

  function loadEditable(doc) {
    current = doc;
    original = null;
    refused = false;
    setReadOnly(false);
    makeBoard(doc.view);
    board.suspendUpdate();
    doc.items.forEach(draw);
    board.unsuspendUpdate();
    note("");
  }

  function bytesToBinary(bytes) {
    var parts = [];
    for (var i = 0; i < bytes.length; i += 0x8000) parts.push(String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000)));
    return parts.join("");
  }

  // The construction text JSXGraph's reader may parse, as the binary string it takes,
  // or null. The reader takes text that does not start with "<" for an archive of its
  // own (which it would unpack with its own inflater): only UTF-8 XML reaches it (one
  // that declares a document type or entities never left the archive).
  function readableConstruction(bytes) {
    var text;
    try {
      text = new TextDecoder("utf-8", { fatal: true, ignoreBOM: true }).decode(bytes);
    } catch (e) {
      return null;
    }
    return text.charAt(0) === "<" ? bytesToBinary(bytes) : null;
  }

  // A document the page cannot edit: shown through JSXGraph's reader from the
  // construction text the page already unpacked (within its limits), or, when it was
  // refused, not shown at all. Either way it is given back exactly as it came.
  function loadReadOnly(text, opened) {
    current = null;
    original = text;
    setReadOnly(true);
    makeBoard({ xZero: 400, yZero: 300, scale: 50, yScale: 50, axes: false, grid: false });
    var construction = opened.refused ? null : readableConstruction(opened.xml);
    refused = construction === null;
    if (refused) {
      note("This document is damaged or too large to be shown; it is kept as it is.");
    } else {
      try {
        JXG.FileReader.parseString(construction, board, "geogebra");
        board.objectsList.forEach(function (element) { element.setAttribute({ fixed: true }); });
        note("Read-only: this document holds parts this page cannot edit.");
      } catch (e) {
        note("This document cannot be shown; it is kept as it is.");
      }
    }
    console.log("read-only document: " + (opened.reason || "construction not readable"));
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

  function newPoint(x, y) {
    var item = current.addPoint(round2(x), round2(y));
    draw(item);
    return item.label;
  }

  function highlightPicked(on) {
    picked.forEach(function (label) {
      if (shapes[label]) shapes[label].setAttribute({ strokeColor: on ? "#e53935" : colourOf(current.item(label), POINT_COLOUR) });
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
    if (item) draw(item);
    return true;
  }

  function onDown(event) {
    if (!current || tool === "move") return;
    var at = board.getUsrCoordsOfMouse(event);
    var hit = pointUnder(event);
    if (tool === "point") {
      if (!hit) {
        newPoint(at[0], at[1]);
        changed();
      }
    } else if (tool === "segment" || tool === "circle") {
      var label = hit || newPoint(at[0], at[1]);
      if (pickPoint(label) || !hit) changed();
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
      var shape = shapes[item.label];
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

  function closeTextEntry(keep) {
    var entry = $("textentry");
    if (entry.style.display !== "block") return;
    entry.style.display = "none";
    if (!keep || !entry.value || !current) return;
    var item = current.addText(entry.value, Number(entry.dataset.x), Number(entry.dataset.y));
    if (item) {
      draw(item);
      changed();
    }
  }

  // ---- the input box

  var NUMBER = "([-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?)";
  var PAIR = "\\(\\s*" + NUMBER + "\\s*,\\s*" + NUMBER + "\\s*\\)";
  var POINT_FORM = new RegExp("^" + PAIR + "$");
  var CURVE_FORM = /^(segment|circle)\s*[[(]\s*([A-Za-z][A-Za-z0-9_]*)\s*,\s*([A-Za-z][A-Za-z0-9_]*)\s*[\])]$/i;
  var TEXT_FORM = new RegExp('^text\\s*[[(]\\s*"((?:[^"\\\\]|\\\\.)*)"\\s*,\\s*' + PAIR + "\\s*[\\])]$", "i");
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
      item = current.addText(m[1].replace(/\\(.)/g, "$1"), Number(m[2]), Number(m[3]), label);
      if (!item) return "Give the text.";
    } else {
      return "Use (x, y), Segment(A, B), Circle(A, B) or Text(\"...\", (x, y)).";
    }
    draw(item);
    return null;
  }

  // ---- the contract

  window.setBase64Value = function (text) {
    text = text === undefined || text === null ? "" : String(text);
    var opened = GgbDocument.open(text);
    if (opened.document) loadEditable(opened.document);
    else loadReadOnly(text, opened);
  };

  window.getBase64Value = function () {
    $("ggbvalue").value = currentText();
  };

  window.applyInputBoxValue = function (text) {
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
      shapes: board ? board.objectsList.length : 0,
      tool: tool,
      picked: picked.length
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
    window.addEventListener("resize", function () {
      var box = $("board");
      // The origin and the scale stay; the board shows more or less of the plane.
      if (board) board.resizeContainer(box.clientWidth, box.clientHeight, true, true);
    });
    selectTool("move");
    loadEditable(GgbDocument.fromXml(window.GgbEmptyDocumentXml));
    $("ggbvalue").value = READY_VALUE;
  }

  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start);
  else start();
})();
