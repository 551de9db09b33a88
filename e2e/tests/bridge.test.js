// The page transport and the shell's side of it in the real executable: replies keep the
// member order the back end wrote, assets carry their type, message texts the engine could
// not carry or that hold a lone surrogate still get an answer, and sub-frames get none.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { existsSync } from 'node:fs'
import { join } from 'node:path'
import { Desktop, waitFor } from '../lib/fixture.js'
import { invoke, startInPage, settledInPage } from '../lib/page.js'

let desktop
let browser

async function call(cmd, args) {
  const r = await invoke(browser, cmd, args)
  assert.ok(r.ok, `${cmd} failed: ${JSON.stringify(r.error)}`)
  return r.value
}

before(async () => {
  desktop = await new Desktop().start()
  browser = await desktop.startVelto()
  await waitFor(() => existsSync(join(desktop.dataDir, 'velto.db')), { what: 'velto.db', timeout: 20000 })
})

after(async () => {
  await desktop?.stop()
})

const MACRO_KEYS = [
  'id',
  'name',
  'created_at',
  'updated_at',
  'last_opened',
  'is_favorite',
  'is_enabled',
  'folder_id',
  'version',
  'tags',
  'execution_count',
  'icon_name',
  'icon_color',
  'shortcut',
  'execution_mode',
  'actions_count',
  'graph_json',
]
const ACTION_KEYS = [
  'id',
  'macro_id',
  'action_type',
  'category',
  'parameters',
  'description',
  'repeat_count',
  'position',
  'position_x',
  'position_y',
  'is_enabled',
  'created_at',
  'updated_at',
]

test('reply objects reach the page with their members in the order the back end wrote them', async () => {
  const id = '22222222-3333-4444-8555-666666666666'
  const stamp = 1700000000000
  await call('save_macro_with_actions', {
    macroData: {
      id,
      name: 'Order',
      created_at: stamp,
      updated_at: stamp,
      last_opened: null,
      is_favorite: false,
      is_enabled: true,
      folder_id: null,
      version: 1,
      tags: '[]',
      execution_count: 0,
      icon_name: 'KivoIcon',
      icon_color: 'purple',
      shortcut: null,
      execution_mode: 'debounce',
      actions_count: 0,
      graph_json: null,
    },
    actions: [
      {
        id: 'b1000000-0000-4000-8000-000000000001',
        macro_id: id,
        action_type: 'delay',
        category: null,
        parameters: '{"duration":100}',
        description: null,
        repeat_count: null,
        position: 0,
        position_x: null,
        position_y: null,
        is_enabled: true,
        created_at: stamp,
        updated_at: stamp,
      },
    ],
  })
  // The order the members arrive in varied from one reply to the next: several replies of
  // each kind are looked at, each with Object.keys in the page itself.
  const keys = await browser
    .executeAsync(async (id, done) => {
      const v = window.__VELTO__
      const out = { macro: [], variable: [], error: [] }
      for (let i = 0; i < 6; i++) {
        const m = await v.invoke('get_macro_with_actions', { macroId: id })
        out.macro.push([Object.keys(m), Object.keys(m.macro_info), Object.keys(m.actions[0])])
        const g = await v.invoke('create_global_variable', { name: `order${i}`, value: String(i) })
        out.variable.push(Object.keys(g))
        // A command error is a {category, message} object.
        const e = await v.invoke('get_macro_with_actions', { macroId: 'no-such-macro' }).then(
          () => null,
          (x) => x,
        )
        out.error.push(e && typeof e === 'object' ? Object.keys(e) : e)
      }
      done(JSON.stringify(out))
    }, id)
    .then(JSON.parse)
  for (const [top, info, action] of keys.macro) {
    assert.deepEqual(top, ['macro_info', 'actions'])
    assert.deepEqual(info, MACRO_KEYS)
    assert.deepEqual(action, ACTION_KEYS)
  }
  for (const k of keys.variable) assert.deepEqual(k, ['id', 'name', 'value', 'created_at', 'updated_at'])
  for (const k of keys.error) assert.deepEqual(k, ['category', 'message'])
})

test('a reply of megabytes arrives whole and in order, and a "__proto__" member stays a member', async () => {
  const id = '33333333-3333-4444-8555-666666666666'
  const stamp = 1700000000000
  const count = 5000 // about 2 MB of reply, over the size that crosses as a script
  const actions = []
  for (let i = 0; i < count; i++) {
    actions.push({
      id: `c1000000-0000-4000-8000-${String(i).padStart(12, '0')}`,
      macro_id: id,
      action_type: 'delay',
      category: null,
      parameters: `{"duration":${i}}`,
      description: 'é€😀 "quoted" \\ </script>',
      repeat_count: null,
      position: i,
      position_x: null,
      position_y: null,
      is_enabled: true,
      created_at: stamp,
      updated_at: stamp,
    })
  }
  await call('save_macro_with_actions', {
    macroData: {
      id,
      name: 'Large',
      created_at: stamp,
      updated_at: stamp,
      last_opened: null,
      is_favorite: false,
      is_enabled: true,
      folder_id: null,
      version: 1,
      tags: '[]',
      execution_count: 0,
      icon_name: 'KivoIcon',
      icon_color: 'purple',
      shortcut: null,
      execution_mode: 'debounce',
      actions_count: count,
      graph_json: null,
    },
    actions,
  })
  // A settings map whose keys are the user's: "__proto__" must arrive as a key, as JSON.parse
  // makes it, not as the object's prototype.
  await call('set_setting', { key: '__proto__', value: 'x'.repeat(1500000) })
  const seen = await browser
    .executeAsync(async (id, done) => {
      const v = window.__VELTO__
      const m = await v.invoke('get_macro_with_actions', { macroId: id })
      const s = await v.invoke('get_all_settings')
      const own = Object.prototype.hasOwnProperty.call(s, '__proto__')
      done(
        JSON.stringify({
          top: Object.keys(m),
          info: Object.keys(m.macro_info),
          action: Object.keys(m.actions[4999]),
          length: m.actions.length,
          last: m.actions[4999].parameters,
          description: m.actions[17].description,
          own,
          size: own ? Object.getOwnPropertyDescriptor(s, '__proto__').value.length : -1,
          plain: Object.getPrototypeOf(s) === Object.prototype,
        }),
      )
    }, id)
    .then(JSON.parse)
  assert.deepEqual(seen.top, ['macro_info', 'actions'])
  assert.deepEqual(seen.info, MACRO_KEYS)
  assert.deepEqual(seen.action, ACTION_KEYS)
  assert.equal(seen.length, count)
  assert.equal(seen.last, '{"duration":4999}')
  assert.equal(seen.description, 'é€😀 "quoted" \\ </script>')
  assert.ok(seen.own, '"__proto__" arrived as a member')
  assert.equal(seen.size, 1500000)
  assert.ok(seen.plain)
})

test('a large reply brings back each text and number as it was saved, runs of equal values included', async () => {
  const seen = await browser
    .executeAsync(async (done) => {
      const v = window.__VELTO__
      const id = '44444444-3333-4444-8555-666666666666'
      const stamp = 1700000000000
      // Texts that need care on the way; the lone surrogate is stored made valid.
      const texts = [
        'say "hi"',
        'C:\\temp\\',
        'line\u2028next\u2029',
        'nul\u0000end',
        '\\ud800 as text',
        'a\ud800b',
        '"__proto__"',
        '__proto__',
      ]
      const stored = (t) => t.replace('\ud800', '\ufffd')
      const actions = []
      for (let i = 0; i < 3000; i++) {
        actions.push({
          id: `d1000000-0000-4000-8000-${String(i).padStart(12, '0')}`,
          macro_id: id,
          action_type: 'delay',
          category: i % 3 ? 'Souris' : null,
          parameters: JSON.stringify({ text: texts[Math.floor(i / 4) % 8], pad: 'p'.repeat(300) }),
          description: texts[i % 8],
          repeat_count: i % 10 < 5 ? null : i % 3,
          position: i,
          position_x: i % 2 ? -0.5 : 0.5,
          position_y: Math.floor(i / 2),
          is_enabled: i % 5 !== 0,
          created_at: stamp,
          updated_at: stamp + (i % 2),
        })
      }
      const macro = {
        id,
        name: 'Texts',
        created_at: stamp,
        updated_at: stamp,
        last_opened: null,
        is_favorite: false,
        is_enabled: true,
        folder_id: null,
        version: 1,
        tags: '[]',
        execution_count: 0,
        icon_name: 'KivoIcon',
        icon_color: 'purple',
        shortcut: null,
        execution_mode: 'debounce',
        actions_count: actions.length,
        graph_json: null,
      }
      try {
        await v.invoke('save_macro_with_actions', { macroData: macro, actions })
        const m = await v.invoke('get_macro_with_actions', { macroId: id })
        const wrong = []
        m.actions.forEach((a, i) => {
          const want = {
            ...actions[i],
            parameters: stored(actions[i].parameters),
            description: stored(actions[i].description),
          }
          for (const k of Object.keys(want))
            if (!Object.is(a[k], want[k])) wrong.push(`${i}.${k}: ${JSON.stringify(a[k])}`)
          if (i > 0 && a === m.actions[i - 1]) wrong.push(`${i}: the row above`)
        })
        done(JSON.stringify({ length: m.actions.length, keys: Object.keys(m.actions[2999]), wrong: wrong.slice(0, 5) }))
      } catch (e) {
        done(JSON.stringify({ error: e }))
      }
    })
    .then(JSON.parse)
  assert.equal(seen.error, undefined)
  assert.equal(seen.length, 3000)
  assert.deepEqual(seen.keys, ACTION_KEYS)
  assert.deepEqual(seen.wrong, [])
})

test('a fetch from the page sees the Content-Type of each asset', async () => {
  const types = await browser
    .executeAsync(async (done) => {
      const script = document.querySelector('script[src]').getAttribute('src')
      const style = document.querySelector('link[rel="stylesheet"]').getAttribute('href')
      const out = {}
      for (const [name, path] of [
        ['document', '/'],
        ['script', script],
        ['style', style],
        ['route', '/macros'],
      ]) {
        const r = await fetch(path)
        out[name] = r.headers.get('content-type')
      }
      done(JSON.stringify(out))
    })
    .then(JSON.parse)
  assert.match(types.document, /^text\/html/)
  assert.match(types.script, /^(text|application)\/javascript/)
  assert.match(types.style, /^text\/css/)
  assert.match(types.route, /^text\/html/) // a route of the page's router answers the document
})

test('a text with an unpaired surrogate reaches the command, which stores it made valid', async () => {
  await call('set_setting', { key: 'e2e.surrogate', value: 'a\ud800b' })
  assert.equal(await call('get_setting', { key: 'e2e.surrogate' }), 'a\ufffdb')
  await call('set_setting', { key: 'e2e.low', value: '\udc00' })
  assert.equal(await call('get_setting', { key: 'e2e.low' }), '\ufffd')
  // A proper pair is kept as it is.
  await call('set_setting', { key: 'e2e.pair', value: 'x\ud83d\ude00y' })
  assert.equal(await call('get_setting', { key: 'e2e.pair' }), 'x\u{1F600}y')
})

test('a message nested deeper than the limit gets the depth error, not a malformed one', async () => {
  const r = await browser
    .executeAsync((done) => {
      let deep = 'end'
      for (let i = 0; i < 600; i++) deep = [deep]
      window.__VELTO__.invoke('set_setting', { key: 'e2e.deep', value: deep }).then(
        (value) => done(JSON.stringify({ ok: true, value })),
        (error) => done(JSON.stringify({ ok: false, error })),
      )
    })
    .then(JSON.parse)
  assert.deepEqual(r, { ok: false, error: 'JSON text is nested deeper than 512 levels' })
})

test('arguments that cannot be sent reject at once with a clear error', async () => {
  const cases = {
    function: 'return { key: "k", value: () => 1 }',
    functionAlone: 'return () => 1',
    symbol: 'return { key: "k", value: Symbol("s") }',
    bigint: 'return { key: "k", value: 10n }',
    cycle: 'const a = { key: "k" }; a.self = a; return a',
    deep: 'let d = {}; for (let i = 0; i < 50000; i++) d = { d }; return d',
  }
  for (const [name, make] of Object.entries(cases)) {
    await startInPage(browser, name, `window.__VELTO__.invoke('set_setting', (() => { ${make} })())`)
  }
  for (const name of Object.keys(cases)) {
    const r = await settledInPage(browser, name, { timeout: 20000 })
    assert.equal(r.ok, false, `${name}: ${JSON.stringify(r)}`)
    if (name === 'deep') {
      // Either the page cannot write it out or the shell refuses its depth: an answer both ways.
      assert.match(r.error, /cannot be sent|nested deeper/, name)
    } else {
      assert.match(r.error, /^The arguments of set_setting cannot be sent: /, name)
    }
  }
  // The bridge goes on answering.
  assert.deepEqual(await invoke(browser, 'plugin:app|version'), { ok: true, value: '0.3.0' })
})

test('a sub-frame cannot reach the bridge and does not load', async () => {
  const REFUSED = { ok: false, error: 'The Velto bridge only answers its own pages' }
  const r = await browser
    .executeAsync(async (done) => {
      const answer = (x) => (typeof x === 'string' ? JSON.parse(x) : { notText: x })
      const message = { cmd: 'plugin:app|version', args: {} }
      // What a frame's own handler object answers, posted from the parent or from a script the
      // frame runs itself, as an object or as the text the transport would send.
      async function probe(frame) {
        const child = frame.contentWindow
        const handler = child.webkit && child.webkit.messageHandlers && child.webkit.messageHandlers.velto
        const out = { transport: typeof child.__VELTO__, handler: !!handler, replies: [] }
        if (!handler) return out
        for (const posted of [message, JSON.stringify(message)])
          out.replies.push(await handler.postMessage(posted).then(answer, (e) => ({ rejected: String(e) })))
        return out
      }
      const out = {}
      const blank = document.createElement('iframe')
      document.body.appendChild(blank)
      out.blank = await probe(blank)
      blank.contentDocument.open()
      blank.contentDocument.write(
        '<script>window.__posted = webkit.messageHandlers.velto.postMessage(' +
          JSON.stringify(JSON.stringify(message)) +
          ')</script>',
      )
      blank.contentDocument.close()
      out.written = await blank.contentWindow.__posted.then(answer, (e) => ({ rejected: String(e) }))
      blank.remove()

      // Frames given a document of their own, ours or not.
      const frames = {
        ours: (f) => (f.src = '/'),
        srcdoc: (f) => (f.srcdoc = '<p id="x">child</p><script>parent.__srcdocRan = true</script>'),
        data: (f) => (f.src = 'data:text/html,<p id="x">child</p>'),
        blankUrl: (f) => (f.src = 'about:blank?x'),
      }
      const made = {}
      for (const [name, set] of Object.entries(frames)) {
        const f = document.createElement('iframe')
        set(f)
        document.body.appendChild(f)
        made[name] = f
      }
      out.frames = {}
      for (const [name, f] of Object.entries(made)) out.frames[name] = await probe(f)
      // By now the shell has answered several messages sent after each frame began to load;
      // a frame let through would show its document.
      await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))
      for (const [name, f] of Object.entries(made)) {
        const doc = f.contentDocument
        out.frames[name].app = !!(doc && doc.querySelector('#app'))
        out.frames[name].own = !!(doc && doc.querySelector('#x'))
        f.remove()
      }
      out.srcdocRan = !!window.__srcdocRan
      done(JSON.stringify(out))
    })
    .then(JSON.parse)

  const refusedEverywhere = (what, probe) => {
    assert.equal(probe.transport, 'undefined', `${what} has the transport`)
    // The handler object exists in every frame; what it carries must get no answer.
    for (const reply of probe.replies) assert.equal(reply.ok, false, `${what} was answered: ${JSON.stringify(reply)}`)
    if (probe.handler) assert.deepEqual(probe.replies[1], REFUSED, what)
  }
  refusedEverywhere('an about:blank frame', r.blank)
  assert.deepEqual(r.written, REFUSED)
  for (const [name, f] of Object.entries(r.frames)) {
    refusedEverywhere(`the ${name} frame`, f)
    assert.equal(f.app, false, `the ${name} frame loaded our page`)
    assert.equal(f.own, false, `the ${name} frame loaded its document`)
  }
  assert.equal(r.srcdocRan, false)
  // The page's own transport still answers.
  assert.deepEqual(await invoke(browser, 'plugin:app|version'), { ok: true, value: '0.3.0' })
})
