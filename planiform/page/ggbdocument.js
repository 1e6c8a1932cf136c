/*
  The geometry page's documents: .ggb archives in and out, and the part of GeoGebra's
  construction format the page can edit: free points, segments and circles between two
  points, and plain texts at a fixed place. Whatever else a document holds keeps the
  whole document read-only (the page then gives it back exactly as it came).

  A loaded document keeps its XML tree: the settings outside the construction and
  every node of an element are written back as they came; only the places of moved
  points and texts change, and new elements are added at the end.
*/
(function (global) {
  "use strict";

  var XML_DECLARATION = '<?xml version="1.0" encoding="utf-8"?>\n';
  var XML_ENTRY = global.GgbRules.constructionEntry;
  // Archive entries a rewrite may leave out without losing anything of the construction.
  // Names of entries and of elements are data: every lookup by a name is in a Set or a
  // Map, never in a plain object, whose inherited properties ("constructor", "toString")
  // would answer for names nobody wrote.
  var DROPPABLE_ENTRIES = new Set(["geogebra_thumbnail.png", "geogebra_defaults2d.xml", "geogebra_defaults3d.xml"]);
  var SCRIPT_ENTRY = "geogebra_javascript.js";
  var EMPTY_SCRIPT = /^\s*function\s+ggbOnInit\s*\(\s*\)\s*\{\s*\}\s*$/;
  var LABEL = /^[A-Za-z][A-Za-z0-9_]*$/;
  // A GeoGebra string literal: quotes around text whose quotes and backslashes are
  // escaped; a backslash escapes whatever character follows it.
  var STRING_LITERAL = /^"((?:[^"\\]|\\[\s\S])*)"$/;
  // DOS date of the archive entries: 1 January 1980, 00:00 (a fixed stamp keeps the
  // archive of the same construction the same bytes).
  var ZIP_DATE = 0x21;
  var ZIP_TIME = 0;

  // The document rules the program checks as well (ggbrules.json, as window.GgbRules):
  // each entry at most its declared size and entryBytes, all together totalBytes, and no
  // entry packed more tightly than deflate can pack; a document past them is refused
  // before or while it is unpacked, so a small file can never make the page build a huge
  // one. Inflating costs time for every packed byte read, also for bytes that unpack to
  // nothing (a stream of empty deflate blocks), so the packed bytes inflated for one
  // document are bounded (inflatedBytes). More elements than `elements` take the page
  // longer to draw than a person waits, on every path. Geometry documents declare no
  // document type, and entities expand without bound inside a parser, so a construction
  // that declares them never reaches one; they are XML 1.0, nest a handful deep, and
  // name their elements, attributes, namespaces and instructions plainly.
  // Every expression and command input is data, and at most `expressionChars` long.
  // Commands count against the element bound as well (each draws its shape with its
  // element), and the tags and their attributes are counted in the text before it is
  // parsed: a parser compares a tag's attributes with each other, at the cost of their
  // square. A long run of combining marks is one character that takes long to lay out,
  // and every character of a text costs its layout: the expressions of a document, its
  // texts among them, hold at most `textChars` characters together, and their runs of
  // scripts, fonts, directions and paragraphs cost at most what an honest worksheet of
  // their size costs (runBudget: `textRunPerChar` a character, never less than
  // `textRunBudget`), each kind weighed by what it was measured to cost (runCost).
  // The view is kept within what a screen shows: the board draws its grid and axes line
  // by line across it.
  var RULES = global.GgbRules;
  var ENTRY_LIMIT = RULES.entryBytes;
  var TOTAL_LIMIT = RULES.totalBytes;
  var MAX_RATIO = RULES.packingRatio;
  var MAX_ENTRIES = RULES.entries;
  var INFLATE_LIMIT = RULES.inflatedBytes;
  var MAX_ELEMENTS = RULES.elements;
  // The base64 text of a file of the largest size.
  var MAX_BASE64 = Math.ceil(RULES.fileBytes / 3) * 4;
  // The entries the page unpacks; the others are only listed, and their names decide
  // whether the document can be edited.
  var READ_ENTRIES = new Set(RULES.readEntries);
  var ELEMENT_TAG = new RegExp(RULES.elementTag, "g");
  var DECLARATION = new RegExp(RULES.declaration, "i");
  var OTHER_VERSION = new RegExp(RULES.otherVersion);
  var ODD_TARGET = new RegExp(RULES.oddTarget);
  var DATA_EXPRESSION = new RegExp(RULES.expression);
  var MAX_EXPRESSION = RULES.expressionChars;
  var MAX_DEPTH = RULES.depth;
  var NAME = new RegExp(RULES.name);
  var NAMESPACE = new RegExp(RULES.namespace);
  var END_MARK = "ggb-end";
  var COMMAND_TAG = new RegExp(RULES.commandTag, "g");
  var MAX_TAGS = RULES.tags;
  var MAX_ATTRIBUTES = RULES.attributes;
  var MAX_TAG_ATTRIBUTES = RULES.tagAttributes;
  var MAX_NAMESPACE_CHARS = RULES.namespaceChars;
  var MAX_NAME_CHARS = RULES.nameChars;
  var MAX_TEXT_CHARS = RULES.textChars;
  // What counts as a mark (combining marks and joiners): ranges of code points, ascending
  // and apart, from the rules' table, not from this engine's own Unicode tables, so the
  // program counts the same marks.
  var MARKS = RULES.marks;
  var IGNORABLES = RULES.ignorables;
  var MAX_MARKS = RULES.textMarks;
  // A numeric character reference is at most this long, from its "&" to its ";".
  var MAX_REFERENCE_CHARS = RULES.referenceChars;
  // The XML declaration a construction begins with ends within this many characters: a
  // reader is given it whole, with the first piece.
  var MAX_DECLARATION_CHARS = RULES.declarationChars;
  var DECLARATION_START = /^<\?xml[ \t\r\n]/;
  // What the runs of the texts of a document may cost to lay out together, from the
  // rules' tables of scripts (each range with a set of scripts), of what the installed
  // fonts draw, of directions and of separators, each kind of run weighed by its
  // measured cost.
  var SCRIPTS = RULES.scripts;
  var SCRIPT_SETS = RULES.scriptSets;
  var DIRECTIONS = RULES.directions;
  var DIRECTION = RULES.directionCodes;
  var DRAWN = RULES.drawn;
  var SEPARATORS = RULES.separators;
  var RUN_COSTS = RULES.textRunCosts;
  var RUN_BUDGET = RULES.textRunBudget;
  var RUN_PER_CHAR = RULES.textRunPerChar;
  var OTHER_ENCODING = new RegExp(RULES.otherEncoding);
  var PROLOG_MARK = new RegExp(RULES.prologMark);
  var BYTE_ORDER_MARK = 0xfeff;
  var MAX_BYTE_ORDER_MARKS = RULES.byteOrderMarks;

  // ---- work in steps

  // The long loops of reading a document are steps: each yields after a unit of work, so
  // that the page can read its clock between units and answer a person between slices of
  // them (GgbDocument.opening). A reader that wants the answer at once runs every step.
  var STEP_UNITS = 65536;
  // Base64 characters (whole groups of four) or bytes of a construction decoded in one
  // step, and packed bytes inflated in one step: a packed byte unpacks to at most about a
  // thousand.
  var BASE64_STEP = 1 << 20;
  var INFLATE_STEP = 256;

  function runNow(steps) {
    for (;;) {
      var step = steps.next();
      if (step.done) return step.value;
    }
  }

  // A document the page cannot edit (it may still be shown read-only).
  function Unsupported(reason) {
    this.reason = reason;
  }

  // A document the page does not show at all: damaged, or too large to unpack or draw.
  function Refused(reason) {
    this.reason = reason;
    this.refused = true;
  }
  Refused.prototype = Object.create(Unsupported.prototype);
  Refused.prototype.constructor = Refused;

  // ---- bytes

  function* decodingBase64(text) {
    if (text.length > MAX_BASE64) throw new Refused("too large");
    if (text.length % 4 !== 0 || !/^[A-Za-z0-9+/]*={0,2}$/.test(text)) throw new Unsupported("not base64");
    var padding = text.endsWith("==") ? 2 : text.endsWith("=") ? 1 : 0;
    var bytes = new Uint8Array(text.length / 4 * 3 - padding);
    for (var at = 0, filled = 0; at < text.length; at += BASE64_STEP) {
      yield;
      var binary = atob(text.slice(at, at + BASE64_STEP));
      for (var i = 0; i < binary.length; i++) bytes[filled++] = binary.charCodeAt(i);
    }
    return bytes;
  }

  function base64ToBytes(text) {
    return runNow(decodingBase64(text));
  }

  function bytesToBase64(bytes) {
    var parts = [];
    for (var i = 0; i < bytes.length; i += 0x8000)
      parts.push(String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000)));
    return btoa(parts.join(""));
  }

  function binaryStringToBytes(binary) {
    var bytes = new Uint8Array(binary.length);
    for (var i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i) & 0xff;
    return bytes;
  }

  var crcTable = null;
  function crc32(bytes) {
    return runNow(crc32Steps(bytes));
  }

  function* crc32Steps(bytes) {
    if (!crcTable) {
      crcTable = new Uint32Array(256);
      for (var n = 0; n < 256; n++) {
        var c = n;
        for (var k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
        crcTable[n] = c >>> 0;
      }
    }
    var crc = 0xffffffff;
    for (var i = 0; i < bytes.length; i++) {
      crc = crcTable[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
      if (i % STEP_UNITS === 0) yield;
    }
    return (crc ^ 0xffffffff) >>> 0;
  }

  function u16(b, at) {
    return b[at] | (b[at + 1] << 8);
  }

  function u32(b, at) {
    return (b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (b[at + 3] << 24)) >>> 0;
  }

  function put16(out, at, v) {
    out[at] = v & 0xff;
    out[at + 1] = (v >>> 8) & 0xff;
  }

  function put32(out, at, v) {
    put16(out, at, v & 0xffff);
    put16(out, at + 2, v >>> 16);
  }

  // ---- archives

  // Deflate never packs an entry into more than its size, an eighth for codes longer
  // than a byte, and a few block headers: an entry declaring more packed bytes than
  // this (an entry of size 0 over a long stream, say) is damaged.
  function packedBound(size) {
    return size + Math.floor(size / 8) + 1024;
  }

  // Raw deflate (RFC 1951) of exactly the entry's packed bytes (pako) into at most its
  // declared size: the output stops, and the entry is refused, as soon as it would grow
  // past it.
  function* inflatingEntry(data, size) {
    var out = null;
    var inflator = new global.pako.Inflate({ raw: true, chunkSize: size + 1 });
    inflator.onData = function (chunk) {
      // The one chunk holds the declared size and a byte more: a full chunk, or a
      // second one, is more than declared.
      if (out || chunk.length > size) throw new Refused("entry larger than declared");
      out = chunk;
    };
    // A packed piece at a time: inflating costs time for every packed byte.
    for (var at = 0; at < data.length && !inflator.ended && !inflator.err; at += INFLATE_STEP) {
      inflator.push(data.subarray(at, Math.min(at + INFLATE_STEP, data.length)), at + INFLATE_STEP >= data.length);
      yield;
    }
    if (!data.length) inflator.push(data, true);
    if (!inflator.ended || inflator.err) throw new Refused("damaged entry");
    return out || new Uint8Array(0);
  }

  // The archive's entries by name, from its central directory: the entries the page
  // reads with their content, checked against their declared size and CRC, the others
  // listed as null. The limits above hold before anything is unpacked, and no two
  // entries share bytes, so the work of a read is bounded by the limits, not by how
  // often an entry's bytes are named.
  function readArchive(bytes) {
    return runNow(readingArchive(bytes));
  }

  function* readingArchive(bytes) {
    var end = -1;
    for (var at = bytes.length - 22; at >= 0 && at >= bytes.length - 22 - 0xffff; at--) {
      if (u32(bytes, at) === 0x06054b50) {
        end = at;
        break;
      }
    }
    if (end < 0) throw new Refused("not an archive");
    var count = u16(bytes, end + 10);
    if (count > MAX_ENTRIES) throw new Refused("too many entries");
    var directory = u32(bytes, end + 16);
    var pos = directory;
    var listed = [];
    var total = 0;
    var inflated = 0;
    for (var n = 0; n < count; n++) {
      if (pos + 46 > bytes.length || u32(bytes, pos) !== 0x02014b50) throw new Refused("damaged archive");
      var entry = {
        method: u16(bytes, pos + 10),
        crc: u32(bytes, pos + 16),
        packed: u32(bytes, pos + 20),
        size: u32(bytes, pos + 24)
      };
      var nameLength = u16(bytes, pos + 28);
      var skip = u16(bytes, pos + 30) + u16(bytes, pos + 32);
      var local = u32(bytes, pos + 42);
      entry.name = new TextDecoder("utf-8").decode(bytes.subarray(pos + 46, pos + 46 + nameLength));
      pos += 46 + nameLength + skip;
      // Every entry's header and data lie before the central directory.
      if (local + 30 > directory || u32(bytes, local) !== 0x04034b50) throw new Refused("damaged archive");
      entry.local = local;
      entry.start = local + 30 + u16(bytes, local + 26) + u16(bytes, local + 28);
      if (entry.start + entry.packed > directory) throw new Refused("damaged archive");
      if (entry.method !== 0 && entry.method !== 8) throw new Unsupported("unknown compression");
      if (entry.method === 0 && entry.packed !== entry.size) throw new Refused("damaged entry " + entry.name);
      if (entry.method === 8 && entry.packed > packedBound(entry.size)) throw new Refused("damaged entry " + entry.name);
      total += entry.size;
      if (entry.size > ENTRY_LIMIT || total > TOTAL_LIMIT) throw new Refused("too large");
      if (entry.size > MAX_RATIO * Math.max(entry.packed, 1)) throw new Refused("packed beyond deflate");
      if (READ_ENTRIES.has(entry.name) && entry.method === 8) {
        inflated += entry.packed;
        if (inflated > INFLATE_LIMIT) throw new Refused("too costly to unpack");
      }
      listed.push(entry);
    }
    var spans = listed.slice().sort(function (a, b) { return a.local - b.local; });
    for (var i = 1; i < spans.length; i++)
      if (spans[i].local < spans[i - 1].start + spans[i - 1].packed) throw new Refused("entries share bytes");
    var entries = Object.create(null);
    for (var e = 0; e < listed.length; e++) {
      var entry = listed[e];
      if (!READ_ENTRIES.has(entry.name)) {
        entries[entry.name] = null;
        continue;
      }
      var data = bytes.subarray(entry.start, entry.start + entry.packed);
      var content = entry.method === 0 ? data : yield* inflatingEntry(data, entry.size);
      if (content.length !== entry.size || (yield* crc32Steps(content)) !== entry.crc)
        throw new Refused("damaged entry " + entry.name);
      entries[entry.name] = content;
    }
    return entries;
  }

  // A zip archive of the files, stored without compression.
  function storeArchive(files) {
    var encoder = new TextEncoder();
    var parts = [];
    var central = [];
    var offset = 0;
    files.forEach(function (file) {
      var name = encoder.encode(file.name);
      var crc = crc32(file.bytes);
      var header = new Uint8Array(30 + name.length);
      put32(header, 0, 0x04034b50);
      put16(header, 4, 10);
      put16(header, 6, 0x0800);  // names in UTF-8
      put16(header, 10, ZIP_TIME);
      put16(header, 12, ZIP_DATE);
      put32(header, 14, crc);
      put32(header, 18, file.bytes.length);
      put32(header, 22, file.bytes.length);
      put16(header, 26, name.length);
      header.set(name, 30);
      var entry = new Uint8Array(46 + name.length);
      put32(entry, 0, 0x02014b50);
      put16(entry, 4, 20);
      put16(entry, 6, 10);
      put16(entry, 8, 0x0800);
      put16(entry, 12, ZIP_TIME);
      put16(entry, 14, ZIP_DATE);
      put32(entry, 16, crc);
      put32(entry, 20, file.bytes.length);
      put32(entry, 24, file.bytes.length);
      put16(entry, 28, name.length);
      put32(entry, 42, offset);
      entry.set(name, 46);
      parts.push(header, file.bytes);
      central.push(entry);
      offset += header.length + file.bytes.length;
    });
    var centralSize = central.reduce(function (sum, e) { return sum + e.length; }, 0);
    var end = new Uint8Array(22);
    put32(end, 0, 0x06054b50);
    put16(end, 8, files.length);
    put16(end, 10, files.length);
    put32(end, 12, centralSize);
    put32(end, 16, offset);
    var all = parts.concat(central, [end]);
    var out = new Uint8Array(offset + centralSize + 22);
    var at = 0;
    all.forEach(function (part) {
      out.set(part, at);
      at += part.length;
    });
    return out;
  }

  // ---- the construction

  function childElements(node, name) {
    var found = [];
    for (var c = node.firstElementChild; c; c = c.nextElementSibling) if (!name || c.tagName === name) found.push(c);
    return found;
  }

  function firstChild(node, name) {
    return childElements(node, name)[0] || null;
  }

  function number(node, attribute) {
    var text = node ? node.getAttribute(attribute) : null;
    var value = text === null || text.trim() === "" ? NaN : Number(text);
    if (!isFinite(value)) throw new Unsupported("bad number");
    return value;
  }

  // A fixed place: x, y and z attributes with z not 0 (homogeneous coordinates).
  function place(node) {
    if (!node || node.hasAttribute("exp")) throw new Unsupported("dependent place");
    var z = node.hasAttribute("z") ? number(node, "z") : 1;
    if (z === 0) throw new Unsupported("point at infinity");
    return { x: number(node, "x") / z, y: number(node, "y") / z };
  }

  function twoPointCommand(command, labels) {
    var input = childElements(command, "input");
    var output = childElements(command, "output");
    if (input.length !== 1 || output.length !== 1) throw new Unsupported("command shape");
    var a = input[0].attributes;
    var o = output[0].attributes;
    if (a.length !== 2 || o.length !== 1 || !input[0].hasAttribute("a0") || !input[0].hasAttribute("a1") ||
        !output[0].hasAttribute("a0"))
      throw new Unsupported("command shape");
    var from = input[0].getAttribute("a0");
    var to = input[0].getAttribute("a1");
    if (labels.get(from) !== "point" || labels.get(to) !== "point" || from === to) throw new Unsupported("command input");
    return { from: from, to: to, label: output[0].getAttribute("a0") };
  }

  function unescapeLiteral(text) {
    return text.replace(/\\([\s\S])/g, "$1");
  }

  function escapeLiteral(text) {
    return '"' + text.replace(/[\\"]/g, "\\$&") + '"';
  }

  // Whether the text's literal is an expression a document may hold.
  function textFits(text) {
    return escapeLiteral(text).length <= MAX_EXPRESSION;
  }

  // The construction's items in order, or Unsupported.
  function readConstruction(construction) {
    var items = [];
    var labels = new Map();
    var pendingCommand = new Map();
    var pendingText = new Map();
    function claim(label, kind) {
      if (!label || !LABEL.test(label) || labels.has(label)) throw new Unsupported("label " + label);
      labels.set(label, kind);
    }
    childElements(construction).forEach(function (node) {
      var label = node.getAttribute("label");
      if (node.tagName === "expression") {
        var literal = STRING_LITERAL.exec(node.getAttribute("exp") || "");
        if (!literal || pendingText.has(label)) throw new Unsupported("expression");
        pendingText.set(label, { node: node, text: unescapeLiteral(literal[1]) });
      } else if (node.tagName === "command") {
        var name = node.getAttribute("name");
        if (name !== "Segment" && name !== "Circle") throw new Unsupported("command " + name);
        var cmd = twoPointCommand(node, labels);
        if (pendingCommand.has(cmd.label)) throw new Unsupported("command output");
        pendingCommand.set(cmd.label, { node: node, name: name, from: cmd.from, to: cmd.to });
      } else if (node.tagName === "element") {
        var type = node.getAttribute("type");
        var command = pendingCommand.get(label);
        var text = pendingText.get(label);
        pendingCommand.delete(label);
        pendingText.delete(label);
        if (type === "point" && !command && !text) {
          claim(label, "point");
          var p = place(firstChild(node, "coords"));
          items.push({ kind: "point", label: label, x: p.x, y: p.y, nodes: [node], element: node });
        } else if (type === "segment" && command && command.name === "Segment" && !text) {
          claim(label, "segment");
          items.push({ kind: "segment", label: label, from: command.from, to: command.to,
                       nodes: [command.node, node], element: node });
        } else if (type === "conic" && command && command.name === "Circle" && !text) {
          claim(label, "circle");
          items.push({ kind: "circle", label: label, center: command.from, through: command.to,
                       nodes: [command.node, node], element: node });
        } else if (type === "text" && text && !command) {
          claim(label, "text");
          var at = place(firstChild(node, "startPoint"));
          items.push({ kind: "text", label: label, text: text.text, x: at.x, y: at.y,
                       nodes: [text.node, node], element: node });
        } else {
          throw new Unsupported("element " + type);
        }
      } else {
        throw new Unsupported(node.tagName);
      }
    });
    if (pendingCommand.size || pendingText.size) throw new Unsupported("dangling");
    return { items: items, labels: labels };
  }

  function within(value, low, high) {
    return Math.min(high, Math.max(low, value));
  }

  // The document's view, brought within the bounds of the rules: the origin at most
  // viewOrigin pixels from the corner, a unit between viewMinScale and viewMaxScale
  // pixels.
  function readView(root) {
    var view = readViewAsWritten(root);
    view.xZero = within(view.xZero, -RULES.viewOrigin, RULES.viewOrigin);
    view.yZero = within(view.yZero, -RULES.viewOrigin, RULES.viewOrigin);
    view.scale = within(view.scale, RULES.viewMinScale, RULES.viewMaxScale);
    view.yScale = within(view.yScale, RULES.viewMinScale, RULES.viewMaxScale);
    return view;
  }

  function readViewAsWritten(root) {
    var view = { xZero: 400, yZero: 300, scale: 50, yScale: 50, axes: false, grid: false };
    var euclidian = firstChild(root, "euclidianView");
    var system = euclidian && firstChild(euclidian, "coordSystem");
    if (system) {
      var values = ["xZero", "yZero", "scale"].map(function (a) { return Number(system.getAttribute(a)); });
      if (values.every(function (v) { return isFinite(v); }) && values[2] > 0) {
        view.xZero = values[0];
        view.yZero = values[1];
        view.scale = view.yScale = values[2];
        var yScale = Number(system.getAttribute("yscale"));
        if (system.hasAttribute("yscale") && isFinite(yScale) && yScale > 0) view.yScale = yScale;
      }
    }
    var settings = euclidian && firstChild(euclidian, "evSettings");
    if (settings) {
      view.axes = settings.getAttribute("axes") === "true";
      view.grid = settings.getAttribute("grid") === "true";
    }
    return view;
  }

  function round(value) {
    return Math.round(value * 10000) / 10000;
  }

  // An editable document over its XML tree.
  function GgbDocument(xml, construction, content) {
    this.xml = xml;
    this.construction = construction;
    this.items = content.items;
    this.labels = content.labels;
    this.view = readView(xml.documentElement);
  }

  GgbDocument.prototype.item = function (label) {
    for (var i = 0; i < this.items.length; i++) if (this.items[i].label === label) return this.items[i];
    return null;
  };

  GgbDocument.prototype.isFreeLabel = function (label) {
    return LABEL.test(label) && !this.labels.has(label);
  };

  // The next free label of a kind: A, B, ... for points, f, g, ... for segments,
  // c, d, ... for circles, text1, text2, ... for texts.
  GgbDocument.prototype.nextLabel = function (kind) {
    var letters = { point: "ABCDEFGHIJKLMNOPQRSTUVWXYZ", segment: "fghijklmnpqrstuvwz",
                    circle: "cdekpqrstuvwz" }[kind];
    for (var n = 0; ; n++) {
      if (!letters) {
        if (this.isFreeLabel("text" + (n + 1))) return "text" + (n + 1);
        continue;
      }
      for (var i = 0; i < letters.length; i++) {
        var label = n === 0 ? letters[i] : letters[i] + "_" + n;
        if (this.isFreeLabel(label)) return label;
      }
    }
  };

  GgbDocument.prototype.node = function (name, attributes, children) {
    var node = this.xml.createElementNS(this.xml.documentElement.namespaceURI, name);
    Object.keys(attributes || {}).forEach(function (a) { node.setAttribute(a, String(attributes[a])); });
    var xml = this.xml;
    (children || []).forEach(function (child) {
      node.appendChild(xml.createTextNode("\n\t"));
      node.appendChild(child);
    });
    if (children && children.length) node.appendChild(xml.createTextNode("\n"));
    return node;
  };

  GgbDocument.prototype.looks = function (colour, extra) {
    var looks = [
      this.node("show", { object: "true", label: "true" }),
      this.node("objColor", { r: colour[0], g: colour[1], b: colour[2], alpha: 0 }),
      this.node("layer", { val: 0 }),
      this.node("labelMode", { val: 0 })
    ];
    return looks.concat(extra);
  };

  GgbDocument.prototype.add = function (item, label, kind) {
    if (label && !this.isFreeLabel(label)) return null;
    item.label = label || this.nextLabel(kind);
    item.kind = kind;
    this.labels.set(item.label, kind);
    this.items.push(item);
    return item;
  };

  GgbDocument.prototype.commandNode = function (name, a0, a1, out) {
    return this.node("command", { name: name }, [this.node("input", { a0: a0, a1: a1 }), this.node("output", { a0: out })]);
  };

  GgbDocument.prototype.addPoint = function (x, y, label) {
    var item = this.add({ x: round(x), y: round(y) }, label, "point");
    if (!item) return null;
    item.element = this.node("element", { type: "point", label: item.label }, this.looks([21, 101, 192], [
      this.node("coords", { x: item.x, y: item.y, z: 1 }),
      this.node("pointSize", { val: 5 }),
      this.node("pointStyle", { val: 0 })
    ]));
    item.nodes = [item.element];
    return item;
  };

  GgbDocument.prototype.addCurve = function (kind, first, second, label) {
    var a = this.item(first);
    var b = this.item(second);
    if (!a || !b || a.kind !== "point" || b.kind !== "point" || first === second) return null;
    var fields = kind === "segment" ? { from: first, to: second } : { center: first, through: second };
    var item = this.add(fields, label, kind);
    if (!item) return null;
    item.element = this.node("element", { type: kind === "segment" ? "segment" : "conic", label: item.label },
                             this.looks([51, 51, 51], [this.node("lineStyle", { thickness: 5, type: 0, typeHidden: 1 })]));
    item.nodes = [this.commandNode(kind === "segment" ? "Segment" : "Circle", first, second, item.label), item.element];
    return item;
  };

  GgbDocument.prototype.addSegment = function (first, second, label) {
    return this.addCurve("segment", first, second, label);
  };

  GgbDocument.prototype.addCircle = function (center, through, label) {
    return this.addCurve("circle", center, through, label);
  };

  // The bound of what the page draws that the text would pass beside the document's
  // texts (its only expressions), as { past, bound }, or null: their characters together,
  // and what their runs cost to lay out together, counted as a document's are.
  GgbDocument.prototype.textPast = function (text) {
    var literal = escapeLiteral(String(text));
    var chars = literal.length;
    var cost = runCost(literal);
    this.items.forEach(function (item) {
      if (item.kind !== "text") return;
      var other = escapeLiteral(item.text);
      chars += other.length;
      cost += runCost(other);
    });
    if (chars > MAX_TEXT_CHARS) return { past: "characters", bound: MAX_TEXT_CHARS };
    if (cost > runBudget(chars)) return { past: "writing", bound: runBudget(chars) };
    return null;
  };

  // Whether a text fits beside the document's texts.
  GgbDocument.prototype.textFitsBeside = function (text) {
    return !this.textPast(text) && textWithinMarks(String(text));
  };

  GgbDocument.prototype.addText = function (text, x, y, label) {
    if (!text || !textFits(String(text)) || !this.textFitsBeside(text)) return null;
    var item = this.add({ text: String(text), x: round(x), y: round(y) }, label, "text");
    if (!item) return null;
    item.element = this.node("element", { type: "text", label: item.label }, this.looks([0, 0, 0], [
      this.node("startPoint", { x: item.x, y: item.y, z: 1 })
    ]));
    item.nodes = [this.node("expression", { label: item.label, exp: escapeLiteral(item.text) }), item.element];
    return item;
  };

  // Moves a point or text; the written place changes only when the value does.
  GgbDocument.prototype.move = function (label, x, y) {
    var item = this.item(label);
    if (!item || (item.kind !== "point" && item.kind !== "text")) return false;
    x = round(x);
    y = round(y);
    if (x === item.x && y === item.y) return false;
    item.x = x;
    item.y = y;
    var node = firstChild(item.element, item.kind === "point" ? "coords" : "startPoint");
    node.setAttribute("x", String(x));
    node.setAttribute("y", String(y));
    node.setAttribute("z", "1");
    return true;
  };

  GgbDocument.prototype.toXml = function () {
    var construction = this.construction;
    while (construction.firstChild) construction.removeChild(construction.firstChild);
    var xml = this.xml;
    this.items.forEach(function (item) {
      item.nodes.forEach(function (node) {
        construction.appendChild(xml.createTextNode("\n"));
        construction.appendChild(node);
      });
    });
    construction.appendChild(xml.createTextNode("\n"));
    return XML_DECLARATION + new XMLSerializer().serializeToString(xml.documentElement);
  };

  // Takes back the item added last.
  GgbDocument.prototype.takeBack = function (item) {
    if (this.items[this.items.length - 1] !== item) return;
    this.items.pop();
    this.labels.delete(item.label);
  };

  // Why the document as it now stands is one the page would not open (and the program
  // would not keep): { reason, past, bound } (`past` names the bound of what the page
  // draws that it passed, if it is one), or null when it is one.
  GgbDocument.prototype.refusal = function () {
    var text = this.toXml();
    if (new TextEncoder().encode(text).length > ENTRY_LIMIT) return { reason: "too large", past: null, bound: 0 };
    try {
      parseConstructionText(text);
      return null;
    } catch (e) {
      if (e instanceof PastBound) return { reason: e.reason, past: e.past, bound: e.bound };
      if (e instanceof Unsupported) return { reason: e.reason, past: null, bound: 0 };
      throw e;
    }
  };

  GgbDocument.prototype.toBase64 = function () {
    var bytes = new TextEncoder().encode(this.toXml());
    return bytesToBase64(storeArchive([{ name: XML_ENTRY, bytes: bytes }]));
  };

  // A document past what the page draws, with the bound it passed (shown to the user):
  // more `elements` than it draws, more `characters` of texts than it lays out, a letter
  // carrying more `marks`, or texts whose changes of `writing` (script, font, direction,
  // paragraph) cost more to lay out.
  function PastBound(past, bound) {
    Refused.call(this, past + " past " + bound);
    this.past = past;
    this.bound = bound;
  }
  PastBound.prototype = Object.create(Refused.prototype);
  PastBound.prototype.constructor = PastBound;

  function TooMany() {
    PastBound.call(this, "elements", MAX_ELEMENTS);
  }
  TooMany.prototype = Object.create(PastBound.prototype);
  TooMany.prototype.constructor = TooMany;

  // Characters of an expression or a command input the document's check reads in one
  // step: a value holds up to MAX_EXPRESSION characters, a tag of an input up to
  // MAX_TAG_ATTRIBUTES of them, and a step reads a part of one.
  var EXPRESSION_STEP = 1024;

  // Whether an expression or command input is data (DATA_EXPRESSION), and no longer than
  // the program's matcher answers for, read `most` characters a step (counted in
  // reading.chars). A value without a quote first is data when every part of it is: the
  // rule's first form is a class of characters, and a part that starts with a quote
  // would be read as the second form, which the whole value is not. A quoted value is
  // data when it ends in a quote and each part of what stands between the quotes is, as
  // a quoted value of its own: a part never ends within an escape (after a backslash
  // that escapes the character after it), so each escape and each quote is read in the
  // part it stands in, as the whole value's reading takes it.
  function* dataSteps(value, most, reading) {
    if (value.length > MAX_EXPRESSION) return false;
    var quoted = value.charCodeAt(0) === 0x22;
    if (quoted && (value.length < 2 || value.charCodeAt(value.length - 1) !== 0x22)) return false;
    var from = quoted ? 1 : 0;
    var to = quoted ? value.length - 1 : value.length;
    for (var at = from; at < to;) {
      if (at > from) yield;
      var cut = Math.min(to, at + most);
      var backslashes = 0;
      while (cut - backslashes - 1 >= at && value.charCodeAt(cut - backslashes - 1) === 0x5c) backslashes++;
      if (quoted && backslashes % 2 && cut < to) cut += cut - 1 > at ? -1 : 1;
      var part = value.slice(at, cut);
      reading.chars += part.length;
      if (quoted ? !DATA_EXPRESSION.test('"' + part + '"') : part.charCodeAt(0) === 0x22 || !DATA_EXPRESSION.test(part))
        return false;
      at = cut;
    }
    return true;
  }

  function isData(value) {
    return runNow(dataSteps(value, Infinity, { chars: 0 }));
  }

  // Every expression and every command input of the document is data: numbers, names,
  // arithmetic, or one quoted text. Nothing of it is ever run, and a document that holds
  // anything else (a statement, an assignment, a stray quote) is no geometry document.
  // Every attribute of an input counts, also one that declares a namespace. Each value is
  // read a part a step, whether it is data and what its runs cost alike, so no step
  // reads more than EXPRESSION_STEP characters (the most one step read is counted in
  // stats.expressionStep), whatever the expressions and inputs hold.
  function* checkingExpressions(xml, stats) {
    var reading = { chars: 0 };
    function* inSteps(steps) {
      for (;;) {
        reading.chars = 0;
        var step = steps.next();
        stats.expressionStep = Math.max(stats.expressionStep, reading.chars);
        if (step.done) return step.value;
        yield;
      }
    }
    var expressions = xml.getElementsByTagName("expression");
    var chars = 0;
    var cost = 0;
    for (var i = 0; i < expressions.length; i++) {
      var value = expressions[i].getAttribute("exp") || "";
      if (!(yield* inSteps(dataSteps(value, EXPRESSION_STEP, reading)))) throw new Refused("expression not data");
      yield;
      chars += value.length;
      if (chars > MAX_TEXT_CHARS) throw new PastBound("characters", MAX_TEXT_CHARS);
      cost += yield* inSteps(runCostSteps(value, EXPRESSION_STEP, reading));
      yield;
    }
    if (cost > runBudget(chars)) throw new PastBound("writing", runBudget(chars));
    var inputs = xml.getElementsByTagName("input");
    for (var n = 0; n < inputs.length; n++) {
      for (var a = 0; a < inputs[n].attributes.length; a++) {
        if (!(yield* inSteps(dataSteps(inputs[n].attributes[a].value, EXPRESSION_STEP, reading))))
          throw new Refused("command input not data");
        yield;
      }
      yield;
    }
  }

  // Elements nest at most MAX_DEPTH deep (the root is at depth 1), their names and their
  // attributes' names are names as GeoGebra writes them, and the namespaces they declare
  // plain URIs. The walk keeps its own stack: a deep document costs it no calls.
  function* checkingTree(root) {
    var stack = [[root, 1]];
    // A step walks about a thousand elements and attributes.
    for (var walked = 0; stack.length;) {
      if (walked >= 1024) {
        walked = 0;
        yield;
      }
      var top = stack.pop();
      var node = top[0];
      walked += 1 + node.attributes.length;
      if (top[1] > MAX_DEPTH) throw new Refused("nested too deep");
      if (!NAME.test(node.tagName)) throw new Refused("element name");
      for (var a = 0; a < node.attributes.length; a++) {
        var attribute = node.attributes[a];
        if (!NAME.test(attribute.name)) throw new Refused("attribute name");
        if ((attribute.name === "xmlns" || attribute.prefix === "xmlns") && !NAMESPACE.test(attribute.value))
          throw new Refused("namespace");
      }
      for (var c = node.firstElementChild; c; c = c.nextElementSibling) stack.push([c, top[1] + 1]);
    }
  }

  // The range of the rules' table (ascending and apart) that holds the code point, or
  // null.
  function rangeOf(ranges, code) {
    if (code < ranges[0][0]) return null;
    var low = 0;
    var high = ranges.length - 1;
    while (low < high) {
      var middle = (low + high + 1) >> 1;
      if (ranges[middle][0] <= code) low = middle;
      else high = middle - 1;
    }
    return code <= ranges[low][1] ? ranges[low] : null;
  }

  function isMark(code) {
    return rangeOf(MARKS, code) !== null;
  }

  // Whether a run of marks goes on through the code point (the rules' ignorables).
  function isIgnorable(code) {
    return rangeOf(IGNORABLES, code) !== null;
  }

  // What laying the text out costs in runs, as the rules weigh them (microseconds,
  // measured on the page): each change of script, of direction or between a character the
  // installed fonts draw and one they do not starts a run that a reader lays out on its
  // own, and each paragraph or line separator may start a paragraph of its own, whose
  // directions a reader resolves again. A run keeps the scripts it shares with each
  // character of a script (those of no script go with every run); a character sharing
  // none starts the next run. A run costs little where the fonts draw its first character
  // (`drawn`) and a search through every font of the system where they do not (also the
  // first run of a text), more again where that character is a mark on a letter before
  // it. Numbers after letters, letters after numbers, a strong direction after the other
  // and every embedding or isolate control start a run of another direction; a character
  // that starts both costs both. A separator costs what
  // the rules give it in a text left to right, or in one holding anything right to left,
  // whose every paragraph a reader then orders by the bidirectional algorithm. Controls,
  // separators and ignorables need no glyph and start no run of fonts. The program
  // weighs the same way.
  // What the runs of texts of `chars` characters together may cost: as much as an honest
  // worksheet of that size costs in the costliest writing a class uses (textRunPerChar a
  // character), and never less than textRunBudget.
  function runBudget(chars) {
    return Math.max(RUN_BUDGET, chars * RUN_PER_CHAR);
  }

  function runCost(text) {
    return runNow(runCostSteps(text, Infinity, { chars: 0 }));
  }

  // The same, read `most` characters a step (counted in reading.chars).
  function* runCostSteps(text, most, reading) {
    var scripts = null;
    var direction = 0;
    var drawn = true;
    var cost = 0;
    var leftToRight = 0;
    var rightToLeft = 0;
    var anyRightToLeft = false;
    for (var i = 0, read = 0; i < text.length; read++) {
      if (read && read % most === 0) yield;
      reading.chars++;
      var code = text.codePointAt(i);
      i += code > 0xffff ? 2 : 1;
      var separator = rangeOf(SEPARATORS, code);
      if (separator) {
        leftToRight += separator[2];
        rightToLeft += separator[3];
      }
      var newRun = false;
      var range = rangeOf(SCRIPTS, code);
      if (range) {
        var own = SCRIPT_SETS[range[2]];
        var shared = [];
        var sharing = false;
        for (var word = 0; word < own.length; word++) {
          shared.push(scripts ? (scripts[word] & own[word]) >>> 0 : 0);
          sharing = sharing || shared[word] !== 0;
        }
        newRun = scripts !== null && !sharing;
        scripts = sharing ? shared : own;
      }
      if (!separator && code >= 0x20 && (code < 0x7f || code >= 0xa0) && !isIgnorable(code)) {
        var glyph = rangeOf(DRAWN, code) !== null;
        if (newRun || glyph !== drawn)
          cost += glyph ? RUN_COSTS.drawn : isMark(code) ? RUN_COSTS.undrawnMark : RUN_COSTS.undrawn;
        drawn = glyph;
      } else if (newRun) {
        cost += drawn ? RUN_COSTS.drawn : RUN_COSTS.undrawn;
      }
      var directed = rangeOf(DIRECTIONS, code);
      var towards = directed ? directed[2] : 0;
      if (towards === DIRECTION.X) {
        cost += RUN_COSTS.direction;
        anyRightToLeft = true;
      } else {
        // A European number after right-to-left letters is laid out as a number of its
        // own, as an Arabic one always is; after left-to-right letters it is one of them.
        if (towards === DIRECTION.EN)
          towards = direction === DIRECTION.R || direction === DIRECTION.AN ? DIRECTION.AN : 0;
        if (towards !== 0) {
          if (direction !== 0 && towards !== direction) cost += RUN_COSTS.direction;
          direction = towards;
          anyRightToLeft = anyRightToLeft || towards !== DIRECTION.L;
        }
      }
    }
    return cost + (anyRightToLeft ? rightToLeft : leftToRight);
  }

  function digitOf(unit, hex) {
    if (unit >= 0x30 && unit <= 0x39) return unit - 0x30;
    if (hex && unit >= 0x61 && unit <= 0x66) return unit - 0x61 + 10;
    if (hex && unit >= 0x41 && unit <= 0x46) return unit - 0x41 + 10;
    return -1;
  }

  // The numeric character reference ("&#x301;", "&#769;") that starts at `at`: the code
  // point it stands for (0x110000 for one past Unicode, which stands for no character)
  // and the index after it; null when none starts there.
  function referenceAt(text, at) {
    var size = text.length;
    if (at + 2 >= size || text.charCodeAt(at) !== 0x26 || text.charCodeAt(at + 1) !== 0x23) return null;
    var i = at + 2;
    var hex = text.charCodeAt(i) === 0x78;
    if (hex) i++;
    var digits = i;
    var code = 0;
    for (; i < size; i++) {
      var digit = digitOf(text.charCodeAt(i), hex);
      if (digit < 0) break;
      code = Math.min(code * (hex ? 16 : 10) + digit, 0x110000);
    }
    if (i === digits || i >= size || text.charCodeAt(i) !== 0x3b) return null;
    return { code: code, end: i + 1 };
  }

  // Whether no run of marks in the text is longer than the rules allow: such a run is one
  // character that takes long to lay out, also where ignorables (a soft hyphen, a
  // zero-width space) stand between its marks. A construction's text is read with its
  // character references (a reader lays out "&#x301;" as U+0301), and one longer than a
  // reference may be is Refused (a reader takes MiB of zeros before its digits as one
  // character, which a text read in parts would have to give it whole); a text typed
  // into the page is read as it stands. One pass over the text; the program reads it the
  // same way.
  function marksWithinBound(text, references) {
    return runNow(checkingMarks(text, references));
  }

  function* checkingMarks(text, references) {
    var run = 0;
    var units = 0;
    for (var i = 0; i < text.length;) {
      var code = text.codePointAt(i);
      var next = i + (code > 0xffff ? 2 : 1);
      if (references && code === 0x26) {
        var reference = referenceAt(text, i);
        if (reference) {
          if (reference.end - i > MAX_REFERENCE_CHARS)
            throw new Refused("a character reference of more than " + MAX_REFERENCE_CHARS + " characters");
          code = reference.code;
          next = reference.end;
        }
      }
      run = isMark(code) ? run + 1 : isIgnorable(code) ? run : 0;
      if (run > MAX_MARKS) return false;
      if (++units % STEP_UNITS === 0) yield;
      i = next;
    }
    return true;
  }

  function textWithinMarks(text) {
    return marksWithinBound(text, false);
  }

  // The lines a text is drawn in, one at a time: its paragraph and line separators (the
  // rules' separators, CR LF counting as one) shown as spaces, as the board draws a text
  // on one line, and a line longer than `most` characters broken at its last space
  // within them (else after them, and before a mark or an ignorable, which belong to the
  // character before, only twice as far on). Each line is laid out on its own and holds
  // no paragraphs of its own, so that what one costs stays within what a short text
  // costs, whatever the document holds. Each line is given as soon as it is read: the
  // characters read for one (counted in reading.chars) are at most twice `most` and one,
  // so a text is read a line per unit of drawing, never whole in one.
  function* textLineSteps(text, most, reading) {
    var line = "";
    var count = 0;
    var space = -1;  // where the line may break: after its last space, and its count there
    var spaceCount = 0;
    for (var i = 0; i < text.length;) {
      var code = text.codePointAt(i);
      var size = code > 0xffff ? 2 : 1;
      var shown = text.substr(i, size);
      reading.chars++;
      if (rangeOf(SEPARATORS, code)) {
        if (code === 0x0d && text.charCodeAt(i + 1) === 0x0a) size = 2;
        code = 0x20;
        shown = " ";
      }
      if (count >= most && ((!isMark(code) && !isIgnorable(code)) || count >= 2 * most)) {
        var cut = space > 0 ? space : line.length;
        var whole = line.slice(0, cut);
        line = line.slice(cut);
        count = space > 0 ? count - spaceCount : 0;
        space = -1;
        yield whole;
      }
      line += shown;
      count++;
      if (code === 0x20) {
        space = line.length;
        spaceCount = count;
      }
      i += size;
    }
    yield line;
  }

  // The direction of a text: that of its first letter of a strong direction (right to
  // left for Hebrew or Arabic), left to right when it has none, as a reader takes a
  // paragraph's. The text is read `most` characters a step (counted in reading.chars),
  // as far as its first strong letter: that may be its last.
  function* directionSteps(text, most, reading) {
    for (var i = 0, read = 0; i < text.length; read++) {
      if (read && read % most === 0) yield;
      reading.chars++;
      var code = text.codePointAt(i);
      i += code > 0xffff ? 2 : 1;
      var directed = rangeOf(DIRECTIONS, code);
      if (directed && directed[2] === DIRECTION.L) return "ltr";
      if (directed && directed[2] === DIRECTION.R) return "rtl";
    }
    return "ltr";
  }

  function countTags(pattern, text) {
    pattern.lastIndex = 0;
    for (var count = 0; pattern.exec(text);) if (++count > MAX_ELEMENTS) throw new TooMany();
  }

  // Counts the tags of the text and the attributes of each (the "=" outside quotes
  // between a tag's "<" and its ">"), skipping comments, CDATA sections and processing
  // instructions, and the characters of the namespace declarations among them (each as
  // written: a space, its name, "=" and its quoted value); Refused past the bounds. In a
  // well-formed document these are exactly its start tags, their attributes and its
  // declarations, and the count costs one pass over the text.
  var TAG_MARK = /["'=>]/g;

  function isXmlSpace(unit) {
    return unit === 0x20 || unit === 0x09 || unit === 0x0a || unit === 0x0d;
  }

  // The name before the "=" at `equals`: the characters back to the spaces before it,
  // not before `from`.
  function nameBefore(text, equals, from) {
    var end = equals;
    while (end > from && isXmlSpace(text.charCodeAt(end - 1))) end--;
    var start = end;
    while (start > from && !isXmlSpace(text.charCodeAt(start - 1))) start--;
    return text.slice(start, end);
  }

  function declaresNamespace(name) {
    return name === "xmlns" || name.startsWith("xmlns:");
  }

  // A step reads about a thousand nodes (tags, and comments, CDATA sections and
  // instructions passed) and attributes: a text of many short comments costs as many steps
  // as one of as many tags. The steps are counted in stats.tagSteps.
  function* checkingTags(text, stats) {
    var tags = 0;
    var counted = 0;
    var attributes = 0;
    var declared = 0;
    var at = text.indexOf("<");
    while (at >= 0) {
      var skipTo = text.startsWith("<!--", at) ? "-->" : text.startsWith("<![CDATA[", at) ? "]]>"
                 : text.startsWith("<?", at) ? "?>" : null;
      var end;
      var own = 0;
      if (skipTo) {
        end = text.indexOf(skipTo, at + 2);
        if (end < 0) return;
        end += skipTo.length - 1;
      } else {
        var name = null;  // of the attribute whose value comes next
        var from = at + 1;
        // From one quote, "=" or ">" to the next; a quoted value is passed in one step.
        TAG_MARK.lastIndex = at + 1;
        for (end = text.length; ;) {
          var found = TAG_MARK.exec(text);
          if (!found) break;
          var c = found[0];
          if (c === ">") {
            end = found.index;
            break;
          }
          if (c === "=") {
            own++;
            name = nameBefore(text, found.index, from);
          } else {
            var close = text.indexOf(c, found.index + 1);
            if (close < 0) break;
            if (name !== null && declaresNamespace(name)) {
              declared += name.length + (close - found.index - 1) + 4;
              if (declared > MAX_NAMESPACE_CHARS)
                throw new Refused("namespace declarations of more than " + MAX_NAMESPACE_CHARS + " characters");
            }
            name = null;
            TAG_MARK.lastIndex = close + 1;
          }
          from = TAG_MARK.lastIndex;
        }
        if (++tags > MAX_TAGS) throw new Refused("more than " + MAX_TAGS + " tags");
        attributes += own;
        if (own > MAX_TAG_ATTRIBUTES || attributes > MAX_ATTRIBUTES) throw new Refused("too many attributes");
      }
      counted += 1 + own;
      if (counted >= 1024) {
        counted = 0;
        stats.tagSteps++;
        yield;
      }
      at = text.indexOf("<", end + 1);
    }
  }

  // ---- the parse, in pieces

  // A reader parses a text in one step, whose cost grows with the text: a comment of a few
  // MiB, or many tags of many attributes (whose names it compares with each other), cost
  // it a large part of a second, and a person typing meanwhile waits that long. A
  // construction longer than a piece is parsed a piece at a time instead. The page's own
  // scanner reads the text's nodes as a reader of a well-formed text does (a tag to its
  // ">" outside quoted values, a comment, CDATA section or processing instruction to its
  // first end mark, text to the next "<") and hands the reader runs of whole sibling nodes
  // of at most PIECE_CHARS characters, each inside copies of its open ancestors carrying
  // their namespace declarations, so that every node is read in the context it has in the
  // whole text; each piece is checked as the whole text was (no error, read to the end
  // mark) and its nodes are moved into the one document. An element too long for a piece
  // is opened: its start tag is parsed alone, its content in runs, and its end tag must
  // name it. A comment longer than a piece is checked against XML's rules (no "--" in it,
  // no "-" at its end, only characters XML allows) and made without a reader; a longer
  // text, CDATA section or instruction is parsed in parts, in its place, and made one
  // node; a tag longer than a part is parsed with its long values written empty and its
  // other attributes in groups, each value then parsed in parts. What a reader is given
  // with a part besides the part itself is bounded: the copies of the open ancestors
  // carry their namespace declarations, which the rules bound (namespaceChars), and
  // the wrapping of a part is a few names long (carriedChars). What only the whole text
  // shows, the scanner checks: one root, nothing but comments, instructions and spaces
  // beside it, every element closed. The document is the one a reader makes of the
  // whole text, and a text it refuses is refused.
  var PIECE_CHARS = 32768;
  // A long text, CDATA section, instruction or attribute value is parsed in parts of at
  // least this many characters (each part costs a parse).
  var PART_CHARS = 1024;
  // The most a reader is given with a part besides the part: the namespace declarations
  // of its open ancestors, their copies' own tags ("<w>", "</w>"), the end mark, a tag's
  // or an instruction's name with the few characters around a part, and the reference
  // (or the CR LF, or the pair of surrogates) a cut moves past (cutAt).
  var CARRIED_CHARS = MAX_NAMESPACE_CHARS + "<w></w>".length * (MAX_DEPTH + 1) + 2 * MAX_NAME_CHARS + 64 +
                      MAX_REFERENCE_CHARS;
  // Characters of a long comment checked in one step.
  var CHECK_CHARS = 1 << 18;
  var TEXT_TOKEN = 0;
  var COMMENT_TOKEN = 1;
  var CDATA_TOKEN = 2;
  var INSTRUCTION_TOKEN = 3;
  var START_TOKEN = 4;
  var EMPTY_TOKEN = 5;
  var END_TOKEN = 6;
  var XML_SPACES = /^[ \t\r\n]*$/;
  var CLOSING = /^[ \t\r\n]*>$/;
  var NOT_XML_CHAR = /[\x00-\x08\x0B\x0C\x0E-\x1F\uFFFE\uFFFF]/;
  var LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?:^|[^\uD800-\uDBFF])[\uDC00-\uDFFF]/;
  var QUOTE_OR_END = /["'>]/g;
  var NAME_END = /[ \t\r\n\/>]/g;
  // What stands between two values of a tag (or its name and its first value): spaces,
  // a name, "=" between spaces; and what ends a tag after its last value.
  var ATTRIBUTE_NAME = /^[ \t\r\n]+([^ \t\r\n=]+)[ \t\r\n]*=[ \t\r\n]*$/;
  var TAG_ENDING = /^[ \t\r\n]*(\/?)>$/;

  function notDocument() {
    return new Refused("not a GeoGebra document");
  }

  // The parse of a piece of the text (with what wraps it), counted in `stats` by all the
  // reader is given: its document, or Refused. The page's XML reader stops without a word
  // at a name it cannot take, leaving the document cut short there: a mark after the
  // text shows that it was read to the end.
  function parsedPiece(text, stats) {
    stats.documents++;
    var xml = new DOMParser().parseFromString(givenPiece(text, stats), "application/xml");
    if (!xml.documentElement || xml.getElementsByTagName("parsererror").length || !isEndMark(xml.lastChild))
      throw notDocument();
    xml.removeChild(xml.lastChild);
    return xml;
  }

  // The piece as a reader is given it, with the mark after it, counted in `stats`.
  function givenPiece(text, stats) {
    var given = text + "<?" + END_MARK + "?>";
    stats.pieces++;
    stats.largest = Math.max(stats.largest, given.length);
    return given;
  }

  function isEndMark(node) {
    return !!node && node.nodeType === Node.PROCESSING_INSTRUCTION_NODE && node.target === END_MARK;
  }

  // The parse of a piece of the text (with what wraps it) as a fragment of the document
  // `xml`, counted in `stats` as parsedPiece counts it: the fragment, or Refused. Its
  // nodes are the document's from the start: making a document for each piece costs a
  // reader about half a millisecond (more than parsing a thousand short tags), and its
  // nodes would then have to move. The piece carries every namespace declaration it
  // needs (copies of the opened elements), and its context is an element apart from the
  // document, which declares none, so the reader takes its names as within the whole
  // text. A reader takes a fragment as it takes a document but for one thing: it lets
  // pass what breaks the rules of namespaces (an undeclared prefix, a prefix bound to
  // nothing, one attribute named twice through two prefixes). So only a run that names no
  // namespace (namesNamespace) is parsed so; any other is parsed as a document of its own.
  function parsedFragment(text, stats, xml) {
    var range = xml.createRange();
    range.selectNodeContents(xml.createElementNS(null, "w"));
    var fragment;
    try {
      fragment = range.createContextualFragment(givenPiece(text, stats));
    } catch (e) {
      if (e instanceof DOMException && e.name === "SyntaxError") throw notDocument();
      throw e;
    }
    if (fragment.childNodes.length !== 2 || !isEndMark(fragment.lastChild)) throw notDocument();
    fragment.removeChild(fragment.lastChild);
    return fragment;
  }

  // Whether the run names a namespace: declares one, or holds a colon within the name of
  // an element, an end tag, an instruction or an attribute (a name runs back from its
  // colon to a "<", "/" or "?", or to a space and on to an "="). A colon in a value or a
  // text costs a look at no more characters around it than a name holds; where a run of
  // more, or the run's start, leaves it unclear, the run is taken to name one (and is
  // parsed as a document, as it would be anyway).
  function namesNamespace(run) {
    if (run.indexOf("xmlns") >= 0) return true;
    for (var colon = run.indexOf(":"); colon >= 0; colon = run.indexOf(":", colon + 1)) {
      var start = colon;
      while (start > 0 && colon - start <= MAX_NAME_CHARS && !endsName(run.charCodeAt(start - 1))) start--;
      if (start === 0 || colon - start > MAX_NAME_CHARS) return true;
      var before = run.charCodeAt(start - 1);
      if (before === 0x3c || before === 0x2f || before === 0x3f) return true;
      if (!isXmlSpace(before)) continue;
      var end = colon + 1;
      while (end < run.length && end - colon <= MAX_NAME_CHARS && !endsName(run.charCodeAt(end))) end++;
      while (end < run.length && isXmlSpace(run.charCodeAt(end))) end++;
      if (end >= run.length || end - colon > MAX_NAME_CHARS || run.charCodeAt(end) === 0x3d) return true;
    }
    return false;
  }

  // Whether the character ends a name: a space, or one of < > = " ' / ?.
  function endsName(unit) {
    return isXmlSpace(unit) || unit === 0x3c || unit === 0x3e || unit === 0x3d || unit === 0x22 || unit === 0x27 ||
           unit === 0x2f || unit === 0x3f;
  }

  // The nodes of a parsed piece's element, taken out together in one fragment. Taking
  // them a node at a time gives each node a script object that lives as long as the node
  // does: a piece of thousands of short comments would leave the collector thousands of
  // objects to copy and trace, which a document parsed whole never makes.
  function contentsOf(holder) {
    var range = holder.ownerDocument.createRange();
    range.selectNodeContents(holder);
    return range.extractContents();
  }

  // The end of the tag that starts at `at` (after its ">"), a quoted value passed whole;
  // -1 when the text ends first. (The scanner passes every tag of a document here: a
  // match object for each quote and ">" would be garbage for each.)
  function tagEndAt(text, at) {
    QUOTE_OR_END.lastIndex = at + 1;
    while (QUOTE_OR_END.test(text)) {
      var found = QUOTE_OR_END.lastIndex - 1;
      var mark = text.charCodeAt(found);
      if (mark === 0x3e) return found + 1;
      var close = text.indexOf(mark === 0x22 ? '"' : "'", found + 1);
      if (close < 0) return -1;
      QUOTE_OR_END.lastIndex = close + 1;
    }
    return -1;
  }

  function nameAt(text, at) {
    NAME_END.lastIndex = at;
    var found = NAME_END.exec(text);
    return text.slice(at, found ? found.index : text.length);
  }

  // The start tag of a copy of the element that declares the namespaces it declares: no
  // longer than they are written in the text (the namespaces of a document are plain
  // URIs, which a reader gives as they are written; any other is refused here, as the
  // document's check refuses it after the parse).
  function copyOf(node) {
    var open = "<w";
    for (var a = 0; a < node.attributes.length; a++) {
      var attribute = node.attributes[a];
      if (attribute.name === "xmlns" || attribute.prefix === "xmlns") {
        if (!NAMESPACE.test(attribute.value)) throw new Refused("namespace");
        open += " " + attribute.name + '="' + attribute.value + '"';
      }
    }
    return open + ">";
  }

  // The content of the comment text[from, to) as a reader gives it (line ends read as
  // LF), or null when a reader could take it otherwise than by XML's rules (a lone
  // surrogate, which only a text made in the page holds); Refused when XML's rules
  // refuse it. A comment without a CR is given as it stands: joining the parts again
  // would copy MiB in one step.
  function* checkingComment(text, from, to) {
    var content = text.slice(from, to);
    if (content.indexOf("--") >= 0 || content.endsWith("-")) throw notDocument();
    var lineEnds = content.indexOf("\r") >= 0;
    var parts = [];
    for (var at = 0; at < content.length;) {
      var next = Math.min(content.length, at + CHECK_CHARS);
      // A pair of surrogates, and CR LF, stay within one part.
      var last = content.charCodeAt(next - 1);
      if ((last >= 0xd800 && last <= 0xdbff) || (last === 0x0d && content.charCodeAt(next) === 0x0a)) next++;
      var part = content.slice(at, next);
      if (NOT_XML_CHAR.test(part)) throw notDocument();
      if (LONE_SURROGATE.test(part)) return null;
      if (lineEnds) parts.push(part.replace(/\r\n?/g, "\n"));
      at = next;
      yield;
    }
    return lineEnds ? parts.join("") : content;
  }

  // Where the long content text[at, to) of a text, a CDATA section, a value or an
  // instruction may be cut into a part of about `most` characters: not within a CR LF (a
  // reader reads CR LF as one line end, a CR and an LF apart as two), a pair of
  // surrogates or, where the content reads `references`, a reference. The cut moves at
  // most a reference's length past `most`, so that no run of CRs or of a reference's
  // digits makes a longer part. An "&" with no ";" within a reference's length after it
  // starts no reference a reader takes (a longer numeric one is refused before the
  // parse, and a document declares no entities): a part that holds it unended is refused
  // by the reader, as the whole text is.
  function cutAt(text, at, to, most, references) {
    var cut = at + most;
    if (cut >= to) return to;
    var last = text.charCodeAt(cut - 1);
    if ((last === 0x0d && text.charCodeAt(cut) === 0x0a) || (last >= 0xd800 && last <= 0xdbff)) cut++;
    if (!references) return cut;
    var from = Math.max(at, cut - MAX_REFERENCE_CHARS);
    var amp = text.slice(from, cut).lastIndexOf("&");
    if (amp < 0) return cut;
    amp += from;
    var semicolon = text.slice(amp, Math.min(to, amp + MAX_REFERENCE_CHARS)).indexOf(";");
    return semicolon < 0 ? cut : Math.max(cut, amp + semicolon + 1);
  }

  // The document of the text, parsed in pieces of at most `pieceChars` characters (but
  // for a tag longer than a piece, read alone), counted in `stats`; Refused when it is
  // not well-formed.
  function* parsingXml(text, stats, pieceChars) {
    if (text.length <= pieceChars) return parsedPiece(text, stats);
    var xml = null;          // the document, made by the first piece parsed
    var placeholder = null;  // its root element until the text's root is read
    var path = [];           // the elements open where the scanner is: { start, end } of their tags
    var opened = [];         // the first of them, opened: { node, open } (open: its copy's start tag)
    var rootSeen = false;
    var rootDone = false;
    var runStart = 0;        // where the run not yet parsed starts
    var wholeTo = 0;         // the end of its last node in the innermost opened element
    var partChars = Math.max(pieceChars, PART_CHARS);

    // The piece within copies of the opened elements, and where its nodes are in the
    // parsed document.
    function inContext(inner) {
      var open = "";
      for (var i = 0; i < opened.length; i++) open += opened[i].open;
      return open + inner + "</w>".repeat(opened.length);
    }
    function innermost(piece) {
      var node = piece.firstElementChild;
      for (var i = 1; i < opened.length; i++) node = node.firstElementChild;
      return node;
    }
    // The element that holds the nodes of `inner` read within the opened elements, the
    // text within copies of them.
    function inOpened(inner) {
      return innermost(parsedPiece(inContext(inner), stats));
    }
    // The node that holds the nodes of `inner` parsed where the scanner is (beside the
    // root: within an element, whose spaces and instructions are read as beside it).
    function inPlace(inner) {
      return opened.length ? inOpened(inner) : parsedPiece("<w>" + inner + "</w>", stats).documentElement;
    }
    function ensureDocument() {
      if (xml) return;
      xml = parsedPiece("<w/>", stats);
      placeholder = xml.documentElement;
    }
    // A node beside the root: spaces (no node of a document), a comment or an
    // instruction, or the root itself.
    function placeTop(node) {
      if (node.nodeType === Node.TEXT_NODE) {
        node.parentNode.removeChild(node);
      } else if (node.nodeType === Node.ELEMENT_NODE) {
        xml.replaceChild(node, placeholder);
        placeholder = null;
      } else if (node.nodeType !== Node.COMMENT_NODE && node.nodeType !== Node.PROCESSING_INSTRUCTION_NODE) {
        throw notDocument();
      } else if (placeholder) {
        xml.insertBefore(node, placeholder);
      } else {
        xml.appendChild(node);
      }
    }
    function flush(upTo) {
      if (upTo <= runStart) return;
      var run = text.slice(runStart, upTo);
      runStart = upTo;
      if (opened.length) {
        var parsed = namesNamespace(run) ? parsedPiece(inContext(run), stats) : parsedFragment(inContext(run), stats, xml);
        opened[opened.length - 1].node.appendChild(contentsOf(innermost(parsed)));
      } else if (!xml) {
        // The first piece starts the text: the document, with its declaration.
        xml = parsedPiece(rootDone ? run : run + "<w/>", stats);
        if (!rootDone) placeholder = xml.documentElement;
      } else {
        var top = parsedPiece("<w>" + run + "</w>", stats).documentElement;
        while (top.firstChild) placeTop(top.firstChild);
      }
    }
    // The attributes of the tag text[at, end) as a reader is to be given them: the
    // tag's name, its attributes in order ({ name, declares, written, long }: a space,
    // the name, "=" and the quoted value, written empty when it is longer than a part and
    // no namespace's, `long` then telling where it stands: { name, from, to, quote }),
    // and whether it is empty ("/>"). Spaces around "=" and between attributes are
    // written as one space, which a reader takes alike. Refused where the tag has not
    // the form of one (a space before each attribute, "=" and a quoted value, then
    // spaces and its end), as a reader refuses it, or where a name is longer than a
    // name may be, which the document's check refuses after the parse.
    function attributesOf(at, end) {
      var name = nameAt(text, at + 1);
      if (name.length > MAX_NAME_CHARS) throw new Refused("element name");
      var list = [];
      var from = at + 1 + name.length;
      QUOTE_OR_END.lastIndex = from;
      for (var found; (found = QUOTE_OR_END.exec(text)) && found[0] !== ">";) {
        var close = text.indexOf(found[0], found.index + 1);
        var before = ATTRIBUTE_NAME.exec(text.slice(from, found.index));
        if (!before) throw notDocument();
        if (before[1].length > MAX_NAME_CHARS) throw new Refused("attribute name");
        var declares = declaresNamespace(before[1]);
        var long = !declares && close - found.index - 1 > PART_CHARS;
        list.push({ name: before[1], declares: declares,
                    written: " " + before[1] + "=" + found[0] + (long ? "" : text.slice(found.index + 1, close)) + found[0],
                    long: long ? { name: before[1], from: found.index + 1, to: close, quote: found[0] } : null });
        from = close + 1;
        QUOTE_OR_END.lastIndex = from;
      }
      var ending = TAG_ENDING.exec(text.slice(from, end));
      if (!ending) throw notDocument();
      return { name: name, list: list, empty: ending[1] === "/" };
    }
    // The values written empty, each parsed a part at a time (which reads its references,
    // line ends and spaces as in the whole tag).
    function* fillingValues(node, long) {
      for (var i = 0; i < long.length; i++) {
        var attribute = node.getAttributeNode(long[i].name);
        if (!attribute || attribute.value !== "") throw notDocument();
        var parts = [];
        for (var from = long[i].from, to = long[i].to; from < to;) {
          var cut = cutAt(text, from, to, partChars, true);
          var quote = long[i].quote;
          parts.push(parsedPiece("<w a=" + quote + text.slice(from, cut) + quote + "/>", stats)
                       .documentElement.getAttribute("a"));
          from = cut;
          yield;
        }
        attribute.value = parts.join("");
      }
    }
    // The element of the tag text[at, end), parsed in its place: whole when it is short;
    // else with its long values written empty, and its other attributes in groups of
    // about a part, each group parsed with the tag's namespace declarations, its
    // attributes then given to the element in the order they are written (one written
    // twice, by name or by namespace and local name, makes no document), and its long
    // values parsed in parts. A reader gives an element its declarations first, then
    // its other attributes in their order, as the groups give them.
    function* parsingTag(at, end, empty) {
      var name = nameAt(text, at + 1);
      var root = !opened.length && !xml && !empty;
      if (end - at <= partChars) {
        var whole = empty ? text.slice(at, end) : text.slice(at, end) + "</" + name + ">";
        return madeInPlace(whole, root);
      }
      var tag = attributesOf(at, end);
      if (tag.empty !== empty) throw notDocument();
      var declarations = "";
      var groups = [[]];
      var size = 0;
      tag.list.forEach(function (attribute) {
        if (attribute.declares) {
          declarations += attribute.written;
          return;
        }
        if (size && size + attribute.written.length > partChars) {
          groups.push([]);
          size = 0;
        }
        groups[groups.length - 1].push(attribute);
        size += attribute.written.length;
      });
      var opening = "<" + name + declarations;
      var written = function (group) { return group.map(function (a) { return a.written; }).join(""); };
      var node = madeInPlace(opening + written(groups[0]) + "/>", root);
      for (var g = 1; g < groups.length; g++) {
        yield;
        var holder = inPlace(opening + written(groups[g]) + "/>");
        var more = holder.firstChild;
        if (!more || more !== holder.lastChild) throw notDocument();
        for (var a = 0; a < more.attributes.length; a++) {
          var attribute = more.attributes[a];
          if (declaresNamespace(attribute.name)) continue;
          if (node.hasAttribute(attribute.name) ||
              (attribute.namespaceURI !== null && node.hasAttributeNS(attribute.namespaceURI, attribute.localName)))
            throw notDocument();
          node.setAttributeNS(attribute.namespaceURI, attribute.name, attribute.value);
        }
      }
      yield* fillingValues(node, tag.list.filter(function (a) { return a.long; }).map(function (a) { return a.long; }));
      return node;
    }
    // The one element of the text parsed in its place, or as the document's `root`.
    function madeInPlace(inner, root) {
      if (root) {
        xml = parsedPiece(inner, stats);
        return xml.documentElement;
      }
      var holder = inPlace(inner);
      var node = holder.firstChild;
      if (!node || node !== holder.lastChild) throw notDocument();
      return node;
    }
    function* openingNext() {
      var element = path[opened.length];
      flush(element.start);
      var node = yield* parsingTag(element.start, element.end, false);
      if (opened.length) opened[opened.length - 1].node.appendChild(node);
      else if (node !== xml.documentElement) placeTop(node);
      opened.push({ node: node, open: copyOf(node) });
      runStart = element.end;
    }
    // A text or CDATA section longer than a piece, in the opened element: parsed a part at
    // a time in its place (which reads its references, line ends and characters as in the
    // whole text) and made one node.
    function* makingLong(at, end, kind) {
      var cdata = kind === CDATA_TOKEN;
      var from = cdata ? at + 9 : at;
      var to = cdata ? end - 3 : end;
      // "]]>" ends no text (and ends a CDATA section where it first stands).
      if (!cdata && text.slice(from, to).indexOf("]]>") >= 0) throw notDocument();
      var parts = [];
      while (from < to) {
        var cut = cutAt(text, from, to, partChars, !cdata);
        var part = text.slice(from, cut);
        var inner = inOpened(cdata ? "<![CDATA[" + part + "]]>" : part);
        var node = inner.firstChild;
        if (!node || node !== inner.lastChild || node.nodeType !== (cdata ? Node.CDATA_SECTION_NODE : Node.TEXT_NODE))
          throw notDocument();
        parts.push(node.data);
        from = cut;
        yield;
      }
      var content = parts.join("");
      opened[opened.length - 1].node.appendChild(cdata ? xml.createCDATASection(content) : xml.createTextNode(content));
      runStart = end;
    }
    // An instruction longer than a piece: its target parsed alone in its place, its data
    // (after the spaces that follow the target) a part at a time behind a letter.
    function* makingInstruction(at, end) {
      var target = nameAt(text, at + 2);
      var from = at + 2 + target.length;
      while (from < end - 2 && XML_SPACES.test(text[from])) from++;
      if (target.includes("?")) target = target.slice(0, target.indexOf("?"));
      var check = inPlace("<?" + target + "?>").firstChild;
      if (!check || check.nodeType !== Node.PROCESSING_INSTRUCTION_NODE || check.target !== target ||
          (from === at + 2 + target.length && from < end - 2))
        throw notDocument();
      var parts = [];
      for (var to = end - 2; from < to;) {
        var cut = cutAt(text, from, to, partChars, false);
        var node = inPlace("<?" + target + " x" + text.slice(from, cut) + "?>").firstChild;
        if (!node || node.nodeType !== Node.PROCESSING_INSTRUCTION_NODE || !node.data.startsWith("x")) throw notDocument();
        parts.push(node.data.slice(1));
        from = cut;
        yield;
      }
      ensureDocument();
      return xml.createProcessingInstruction(target, parts.join(""));
    }
    function closeOwner(at, end) {
      flush(at);
      var element = path.pop();
      opened.pop();
      var closing = text.slice(at, end);
      var name = nameAt(text, element.start + 1);
      if (!closing.startsWith("</" + name) || !CLOSING.test(closing.slice(2 + name.length)))
        throw notDocument();
      runStart = end;
    }

    for (var at = 0, tokens = 0; at < text.length;) {
      var kind;
      var end;
      if (text.charCodeAt(at) !== 0x3c) {
        kind = TEXT_TOKEN;
        end = text.indexOf("<", at);
        if (end < 0) end = text.length;
      } else if (text.charCodeAt(at + 1) === 0x21 && text.startsWith("<!--", at)) {
        kind = COMMENT_TOKEN;
        end = text.indexOf("-->", at + 4);
        end = end < 0 ? -1 : end + 3;
      } else if (text.charCodeAt(at + 1) === 0x21 && text.startsWith("<![CDATA[", at)) {
        kind = CDATA_TOKEN;
        end = text.indexOf("]]>", at + 9);
        end = end < 0 ? -1 : end + 3;
      } else if (text.charCodeAt(at + 1) === 0x3f) {
        kind = INSTRUCTION_TOKEN;
        end = text.indexOf("?>", at + 2);
        end = end < 0 ? -1 : end + 2;
      } else if (text.charCodeAt(at + 1) === 0x2f) {
        kind = END_TOKEN;
        end = text.indexOf(">", at);
        end = end < 0 ? -1 : end + 1;
      } else {
        end = tagEndAt(text, at);
        kind = text.charCodeAt(end - 2) === 0x2f ? EMPTY_TOKEN : START_TOKEN;
      }
      // A node the text does not end: no document.
      if (end < 0) throw notDocument();
      if (!path.length) {
        // Beside the root only comments, instructions and spaces, and one root.
        if ((kind === TEXT_TOKEN && !XML_SPACES.test(text.slice(at, end))) || kind === CDATA_TOKEN ||
            kind === END_TOKEN || ((kind === START_TOKEN || kind === EMPTY_TOKEN) && rootSeen))
          throw notDocument();
      }
      // An instruction of the target xml (in any letter case) is the declaration only where
      // it begins the text as one, bounded before the parse; anywhere else every reader
      // refuses it, so it is refused here, however long, before one is given it whole.
      if (kind === INSTRUCTION_TOKEN && /^xml$/i.test(nameAt(text, at + 2)) &&
          (at !== 0 || !DECLARATION_START.test(text)))
        throw notDocument();
      var parsed = stats.pieces;
      // The run stays within a piece: it is parsed up to the end of its last whole node
      // in the innermost opened element, else the elements the node is in are opened,
      // and the run before it is parsed.
      if (end - runStart > pieceChars && wholeTo > runStart) flush(wholeTo);
      while (end - runStart > pieceChars && path.length > opened.length) yield* openingNext();
      if (end - runStart > pieceChars) flush(at);
      if (end - at > pieceChars) {
        if (kind === COMMENT_TOKEN) {
          var content = yield* checkingComment(text, at + 4, end - 3);
          if (content === null) {
            flush(end);
          } else {
            // The comment is made in a step of its own: a reader copies its MiB.
            yield;
            ensureDocument();
            var comment = xml.createComment(content);
            if (opened.length) opened[opened.length - 1].node.appendChild(comment);
            else placeTop(comment);
            runStart = end;
          }
        } else if (kind === TEXT_TOKEN && !path.length) {
          // Spaces beside the root are no node; what follows them is no longer the start.
          ensureDocument();
          runStart = end;
        } else if (kind === TEXT_TOKEN || (kind === CDATA_TOKEN && end - at > "<![CDATA[]]>".length)) {
          yield* makingLong(at, end, kind);
        } else if (kind === INSTRUCTION_TOKEN && !/^xml$/i.test(nameAt(text, at + 2))) {
          // (The declaration is read whole with the first piece: the rules keep it short.)
          var instruction = yield* makingInstruction(at, end);
          if (opened.length) opened[opened.length - 1].node.appendChild(instruction);
          else placeTop(instruction);
          runStart = end;
        } else if (kind === EMPTY_TOKEN) {
          var single = yield* parsingTag(at, end, true);
          if (opened.length) {
            opened[opened.length - 1].node.appendChild(single);
          } else {
            ensureDocument();
            placeTop(single);
          }
          runStart = end;
        } else if (kind !== START_TOKEN && kind !== END_TOKEN) {
          flush(end);
        }
      }
      if (kind === START_TOKEN) {
        path.push({ start: at, end: end });
        // Deeper than the rules allow is refused whatever else the text holds.
        if (path.length > MAX_DEPTH) throw new Refused("nested too deep");
        rootSeen = true;
        if (end - at > pieceChars) yield* openingNext();
      } else if (kind === EMPTY_TOKEN && !path.length) {
        rootSeen = rootDone = true;
      } else if (kind === END_TOKEN) {
        if (path.length === opened.length) closeOwner(at, end);
        else path.pop();
        rootDone = !path.length;
      }
      at = end;
      if (path.length === opened.length) wholeTo = end;
      if (stats.pieces !== parsed || ++tokens % 256 === 0) yield;
    }
    if (path.length || !rootDone) throw notDocument();
    flush(text.length);
    if (!xml || placeholder) throw notDocument();
    return xml;
  }

  // The parsed construction text, or Refused: one that begins with more than one
  // byte-order mark or holds another U+FEFF before its root, that declares a document
  // type or entities, an XML version other than 1.0 or an encoding other than UTF-8, that
  // is no GeoGebra document, that holds more elements or commands than the page draws or
  // nests them too deep, more tags or attributes than the rules allow or a longer run of
  // marks (also written as character references), or whose expressions are not data or
  // hold more characters or changes of script or direction than the rules allow.
  function parseConstructionText(text) {
    return runNow(parsingConstructionText(text, newStats(), PIECE_CHARS));
  }

  // What reading a construction cost: how many pieces were parsed, how many of them as
  // documents of their own (the others as fragments of the one document), the most
  // characters a reader was given at once (a piece with what it carries), the most
  // characters of expressions and command inputs one step of the check read, and the
  // steps the count of tags took.
  function newStats() {
    return { pieces: 0, documents: 0, largest: 0, expressionStep: 0, tagSteps: 0 };
  }

  // The same in steps, its cost counted in `stats` (newStats).
  function* parsingConstructionText(text, stats, pieceChars) {
    // The byte-order mark a reader takes is no part of the text; a second is a character
    // before the document, which readers take differently.
    var marks = 0;
    while (marks < text.length && text.charCodeAt(marks) === BYTE_ORDER_MARK) marks++;
    if (marks > MAX_BYTE_ORDER_MARKS) throw new Refused("more than " + MAX_BYTE_ORDER_MARKS + " byte-order mark");
    text = text.slice(marks);
    yield;
    if (DECLARATION.test(text)) throw new Refused("document type declared");
    if (OTHER_VERSION.test(text)) throw new Refused("XML version other than 1.0");
    if (OTHER_ENCODING.test(text)) throw new Refused("an encoding other than UTF-8 declared");
    if (DECLARATION_START.test(text) && text.slice(0, MAX_DECLARATION_CHARS).indexOf("?>") < 0)
      throw new Refused("an XML declaration of more than " + MAX_DECLARATION_CHARS + " characters");
    yield;
    if (PROLOG_MARK.test(text)) throw new Refused("U+FEFF before the root element");
    yield;
    if (ODD_TARGET.test(text)) throw new Refused("processing instruction without a plain name");
    yield;
    // The elements and commands are counted in the text, before it is parsed: a
    // document far past the bound costs no parse.
    countTags(ELEMENT_TAG, text);
    yield;
    countTags(COMMAND_TAG, text);
    yield;
    if (!(yield* checkingMarks(text, true))) throw new PastBound("marks", MAX_MARKS);
    yield* checkingTags(text, stats);
    yield;
    var xml = yield* parsingXml(text, stats, pieceChars);
    var root = xml.documentElement;
    if (root.tagName !== "geogebra") throw notDocument();
    yield;
    yield* checkingTree(root);
    yield* checkingExpressions(xml, stats);
    return xml;
  }

  function* parsingConstruction(bytes, stats, pieceChars) {
    if (!bytes) throw new Refused("no geogebra.xml");
    var text;
    try {
      // The byte-order marks are kept, to be counted with the text; a piece at a time, a
      // character cut between two pieces read whole, one cut short at the end refused.
      var decoder = new TextDecoder("utf-8", { fatal: true, ignoreBOM: true });
      var pieces = [];
      for (var at = 0; at < bytes.length; at += BASE64_STEP) {
        pieces.push(decoder.decode(bytes.subarray(at, at + BASE64_STEP), { stream: true }));
        yield;
      }
      pieces.push(decoder.decode());
      text = pieces.join("");
    } catch (e) {
      if (!(e instanceof TypeError)) throw e;
      throw new Refused("geogebra.xml is not UTF-8");
    }
    yield;
    return yield* parsingConstructionText(text, stats, pieceChars);
  }

  // An editable document of the parsed construction, or Unsupported.
  function editable(xml) {
    var constructions = childElements(xml.documentElement, "construction");
    if (constructions.length !== 1) throw new Unsupported("constructions");
    return new GgbDocument(xml, constructions[0], readConstruction(constructions[0]));
  }

  // An editable document of the XML text, or Unsupported.
  function fromXml(text) {
    return editable(parseConstructionText(text));
  }

  function checkEntries(entries) {
    Object.keys(entries).forEach(function (name) {
      if (name === XML_ENTRY || DROPPABLE_ENTRIES.has(name)) return;
      if (name === SCRIPT_ENTRY && EMPTY_SCRIPT.test(new TextDecoder("utf-8").decode(entries[name]))) return;
      throw new Unsupported("entry " + name);
    });
  }

  // ---- the drawing of a document the page cannot edit

  function labelOf(node, attribute) {
    var label = node.getAttribute(attribute);
    return label !== null && LABEL.test(label) ? label : null;
  }

  function inputsOf(command) {
    var input = firstChild(command, "input");
    var values = [];
    for (var i = 0; input && input.hasAttribute("a" + i); i++) values.push(input.getAttribute("a" + i));
    return values;
  }

  function outputsOf(command) {
    var output = firstChild(command, "output");
    var labels = [];
    for (var i = 0; output && output.hasAttribute("a" + i); i++) labels.push(output.getAttribute("a" + i));
    return labels;
  }

  // The shape of a command that joins points the drawing has: Segment, Line and Ray of
  // two points, Circle of a centre and a point or a radius, Polygon of three or more
  // points; null for any other command.
  function commandShape(command, points) {
    var name = command.getAttribute("name");
    var inputs = inputsOf(command);
    var allPoints = inputs.length > 0 && inputs.every(function (label) { return points.has(label); });
    if ((name === "Segment" || name === "Line" || name === "Ray") && inputs.length === 2 && allPoints &&
        inputs[0] !== inputs[1])
      return { kind: name.toLowerCase(), from: inputs[0], to: inputs[1] };
    if (name === "Circle" && inputs.length === 2 && points.has(inputs[0])) {
      if (points.has(inputs[1]) && inputs[0] !== inputs[1])
        return { kind: "circle", center: inputs[0], through: inputs[1] };
      var radius = /^\s*[0-9.eE+-]+\s*$/.test(inputs[1]) ? Number(inputs[1]) : NaN;
      if (isFinite(radius) && radius > 0) return { kind: "circle", center: inputs[0], radius: radius };
    }
    if (name === "Polygon" && inputs.length >= 3 && allPoints) return { kind: "polygon", points: inputs };
    return null;
  }

  function placeOrNull(node) {
    try {
      return place(node);
    } catch (e) {
      return null;
    }
  }

  // What a document the page cannot edit is drawn with, read from its elements as data
  // in one pass: every point element with a fixed place is drawn there (also a point a
  // command made: its place is written beside it), the shapes of the commands above
  // between the points drawn before them, each with its element, and a text literal at
  // its place. Each shape carries its element (for its colour and whether it is shown);
  // nothing else is drawn.
  function readDrawing(xml) {
    var shapes = [];
    var construction = firstChild(xml.documentElement, "construction");
    if (!construction) return shapes;
    var points = new Set();
    var byOutput = new Map();
    var sides = new Set();
    var texts = new Map();
    childElements(construction).forEach(function (node) {
      var label = labelOf(node, "label");
      if (node.tagName === "expression") {
        var literal = STRING_LITERAL.exec(node.getAttribute("exp") || "");
        if (literal && label) texts.set(label, unescapeLiteral(literal[1]));
      } else if (node.tagName === "command") {
        var shape = commandShape(node, points);
        if (!shape) return;
        var outputs = outputsOf(node);
        shape.label = outputs.length && LABEL.test(outputs[0]) ? outputs[0] : null;
        // The shape is drawn with its element: what is drawn stays within the element bound.
        if (shape.label) byOutput.set(shape.label, shape);
        // A polygon draws its sides itself.
        if (shape.kind === "polygon") outputs.slice(1).forEach(function (side) { sides.add(side); });
      } else if (node.tagName === "element") {
        var type = node.getAttribute("type");
        if (label && byOutput.has(label)) {
          byOutput.get(label).element = node;
          shapes.push(byOutput.get(label));
          byOutput.delete(label);
        } else if (label && sides.has(label)) {
          sides.delete(label);
        } else if (type === "point") {
          var at = placeOrNull(firstChild(node, "coords"));
          if (!at) return;
          shapes.push({ kind: "point", label: label, x: at.x, y: at.y, element: node });
          if (label) points.add(label);
        } else if (type === "text" && label && texts.has(label)) {
          var start = placeOrNull(firstChild(node, "startPoint"));
          if (start) shapes.push({ kind: "text", label: label, text: texts.get(label), x: start.x, y: start.y, element: node });
        }
      }
    });
    return shapes;
  }

  // { document } when the page can edit the document; else { reason, refused, bound,
  // view, drawing }: a refused document is not to be shown at all (`bound` names the
  // element bound it passed), any other one is drawn read-only from `drawing`.
  function open(base64, pieceChars) {
    return runNow(opening(base64, pieceChars));
  }

  // The same in steps, for a reader that answers a person between them.
  // `parse` tells what reading its construction cost (newStats).
  // `pieceChars` is the size of a piece, PIECE_CHARS unless given (Infinity: the whole
  // text at once, which the benchmark weighs the pieces against).
  function* opening(base64, pieceChars) {
    var xml = null;
    var parse = newStats();
    try {
      var entries = yield* readingArchive(yield* decodingBase64(base64));
      xml = yield* parsingConstruction(entries[XML_ENTRY], parse, pieceChars || PIECE_CHARS);
      checkEntries(entries);
      yield;
      return { document: editable(xml), parse: parse };
    } catch (e) {
      var reason = e instanceof Unsupported ? e.reason : String(e && e.message ? e.message : e);
      var refused = !xml || e instanceof Refused || !(e instanceof Unsupported);
      return { reason: reason, refused: refused, parse: parse, past: e instanceof PastBound ? e.past : null,
               bound: e instanceof PastBound ? e.bound : 0,
               view: refused ? null : readView(xml.documentElement), drawing: refused ? [] : readDrawing(xml) };
    }
  }

  global.GgbDocument = {
    open: open,
    opening: opening,
    fromXml: fromXml,
    // The text parsed as a construction, in pieces of at most `pieceChars` characters
    // (Infinity: the whole text at once): { xml, parse } or { reason, past, parse }.
    parseText: function (text, pieceChars) {
      var parse = newStats();
      try {
        return { xml: runNow(parsingConstructionText(text, parse, pieceChars)), parse: parse };
      } catch (e) {
        if (!(e instanceof Unsupported)) throw e;
        return { reason: e.reason, past: e instanceof PastBound ? e.past : null, parse: parse };
      }
    },
    pieceChars: PIECE_CHARS,
    // The most a reader is given with a piece besides the piece's own characters.
    carriedChars: CARRIED_CHARS,
    // The most characters of expressions and command inputs one step of the check reads.
    expressionStepChars: EXPRESSION_STEP,
    maxElements: MAX_ELEMENTS,
    // The longest text a document holds, a quote or backslash counting as two.
    maxTextChars: MAX_EXPRESSION - 2,
    textFits: textFits,
    textWithinMarks: textWithinMarks,
    textLineSteps: textLineSteps,
    directionSteps: directionSteps,
    readArchive: readArchive,
    storeArchive: storeArchive,
    base64ToBytes: base64ToBytes,
    bytesToBase64: bytesToBase64,
    isLabel: function (text) { return LABEL.test(text); }
  };
})(window);
