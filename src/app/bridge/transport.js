// The page's end of the bridge, installed into the top frame of each of Velto's views before
// any page script runs. transport_script puts the view's sender key, label and application
// in place of the three upper-case names below, each of which stands once in the text.
// Plain ES5 in one expression: it runs as it stands, with no module system.
(function () {
  'use strict';
  if (window.__VELTO__) return;
  var channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.velto;
  // Taken before any page script runs: nothing the page replaces later sees a message, so
  // the key below stays with this transport. Without it the shell answers nothing (the
  // handler is reachable from every frame of the view, the transport only from the top).
  var post = channel ? channel.postMessage.bind(channel) : null;
  // The page channel, when the shell's module gave this frame one: the same texts, straight
  // to the shell. Taken away from the page's own scripts like the handler above.
  var direct = typeof window.__veltoChannel === 'function' ? window.__veltoChannel : null;
  delete window.__veltoChannel;
  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var key = stringify(VELTO_SENDER_KEY);  // as JSON text
  var label = VELTO_LABEL;
  var app = Object.freeze(VELTO_APP);
  var queued = [];
  var sink = null;
  function hand(fn, name, payload) {
    try { fn(name, payload); } catch (e) { console.error('[Velto] event handler failed:', name, e); }
  }
  // JSON would drop these without a word; the command would then see other arguments.
  function sendable(k, v) {
    var kind = typeof v;
    if (kind === 'function' || kind === 'symbol') throw new TypeError('a ' + kind + ' is not JSON');
    return v;
  }
  function unsendable(cmd, why) {
    return Promise.reject('The arguments of ' + cmd + ' cannot be sent: ' + why);
  }
  // Large replies arrive as a script call first; the message's own reply then names them.
  var settled = Object.create(null);
  function unwrap(reply) {
    if (reply && reply.ok === true) return reply.value;
    throw (reply && typeof reply === 'object' && 'error' in reply) ? reply.error : 'Malformed bridge reply';
  }
  function receive(text) {
    var reply;
    try { reply = parse(text); } catch (e) { throw 'Malformed bridge reply'; }
    if (reply && typeof reply.ticket === 'string') {
      var ticket = reply.ticket;
      reply = settled[ticket];
      delete settled[ticket];
    }
    return unwrap(reply);
  }
  // A large reply by the page channel: the box settle takes, whole.
  function receiveBox(text) {
    var box;
    try { box = parse(text); } catch (e) { throw 'Malformed bridge reply'; }
    if (!box || typeof box !== 'object') throw 'Malformed bridge reply';
    if (box.s) rebuild(box.r, box.s);
    return unwrap(box.r);
  }
  var notSent = {};
  function sendDirect(text) {
    return new Promise(function (resolve, reject) {
      var sent = direct(text, function (reply, box) {
        try { resolve(box ? receiveBox(reply) : receive(reply)); } catch (e) { reject(e); }
      });
      if (!sent) reject(notSent);  // the handler takes it
    });
  }
  // Arrays of objects that share their members come as tables, each row's mask telling which
  // values are the row above's (see settle_script); the arrays are put back where they stood.
  // Each table's rows are made by one object literal naming its members in order: the engine
  // builds those many times faster than objects whose members are set one by one under
  // computed names. A member named "__proto__" never comes as a table.
  var makeFunction = Function;
  function maker(keys) {
    var body = 'var m = row[0], n = 1; return {';
    for (var c = 0; c < keys.length; c++) {
      var k = stringify(String(keys[c]));
      body += (c ? ',' : '') + k + ': (m & ' + (1 << c) + ') ? above[' + k + '] : row[n++]';
    }
    return makeFunction('row', 'above', body + '};');
  }
  function rebuild(reply, tables) {
    for (var t = 0; t < tables.length; t++) {
      var rows = tables[t].r, make = maker(tables[t].k), out = [], above = null;
      for (var r = 0; r < rows.length; r++) {
        above = make(rows[r], above);
        out.push(above);
      }
      var path = tables[t].p, at = reply;
      for (var p = 0; p < path.length - 1; p++) at = at[path[p]];
      at[path[path.length - 1]] = out;
    }
  }
  function viaHandler(text) {
    if (!post) return Promise.reject('The Velto shell is not reachable from this page');
    var sent;
    try { sent = post(text); } catch (e) { return Promise.reject(e && e.message ? e.message : String(e)); }
    return sent.then(receive);
  }
  var transport = {
    invoke: function (cmd, args) {
      if (!post && !direct) return Promise.reject('The Velto shell is not reachable from this page');
      var argsText, cmdText;
      try {
        argsText = stringify(args === undefined ? {} : args, sendable);
        cmdText = stringify(cmd);
      } catch (e) {
        return unsendable(cmd, e && e.message ? e.message : String(e));
      }
      if (argsText === undefined) return unsendable(cmd, 'they are not JSON');
      // Written out here rather than with JSON.stringify, which would show the key to any
      // toJSON the page defines.
      var text = '{"key":' + key + ',"cmd":' + (cmdText === undefined ? 'null' : cmdText) + ',"args":' + argsText + '}';
      if (direct) {
        return sendDirect(text).catch(function (e) {
          if (e !== notSent) throw e;
          direct = null;  // the channel is gone for good
          return viaHandler(text);
        });
      }
      return viaHandler(text);
    },
    label: label,
    window: Object.freeze({ label: label }),
    app: app,
    deliver: function (name, payload) {
      if (sink) hand(sink, name, payload); else queued.push([name, payload]);
    },
    settle: function (box) {
      if (!box || typeof box.t !== 'string') return false;
      if (box.s) rebuild(box.r, box.s);
      settled[box.t] = box.r;
      return true;
    },
    setEventSink: function (fn) {
      if (typeof fn !== 'function') throw new TypeError('setEventSink expects a function');
      sink = fn;
      var pending = queued;
      queued = [];
      for (var i = 0; i < pending.length; i++) hand(fn, pending[i][0], pending[i][1]);
    }
  };
  Object.defineProperty(window, '__VELTO__', { value: Object.freeze(transport), writable: false, configurable: false });
})();
