// The list editor with one macro of 1,000 actions, through the real executable on a
// private desktop, timed in the page: from the click on the macro's library row to the
// first painted list rows (target: under 300 ms), then
// the frame times while the list scrolls (target: 60 frames per second).
// VELTO_BENCH_ROWS changes the size, VELTO_BENCH_OPENS the number of timed opens,
// VELTO_BENCH_SCROLLS the number of scroll passes.
import { existsSync } from 'node:fs'
import { join } from 'node:path'
import { Desktop, waitFor } from '../e2e/lib/fixture.js'
import { skipOnboarding } from '../e2e/lib/page.js'

const rows = Number(process.env.VELTO_BENCH_ROWS || 1000)
const opens = Number(process.env.VELTO_BENCH_OPENS || 5)
const scrolls = Math.max(1, Number(process.env.VELTO_BENCH_SCROLLS || 3))
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]
const macroId = '99999999-0000-4000-8000-000000000010'

const desktop = await new Desktop().start()
try {
  const browser = await desktop.startVelto()
  await waitFor(() => existsSync(join(desktop.dataDir, 'velto.db')), { what: 'velto.db', timeout: 20000 })
  await skipOnboarding(browser)
  await browser.setTimeout({ script: 5 * 60 * 1000 })

  // A mix of the row kinds a user makes, with a delay after every fourth row.
  const saved = await browser.executeAsync(
    async (rows, id, done) => {
      const stamp = 1700000000000
      const pad = (n) => String(n).padStart(12, '0')
      const kinds = [
        ['left_click', { button: 'left', clickType: 'simple', clickPhase: 'complete', delayType: 'fixed', fixedDelay: 250, x: 640, y: 480, modifiers: [] }],
        ['key_category', { inputType: 'key', pressType: 'complete', capturedKey: 'KeyQ:a', delayType: 'fixed', fixedDelay: 100 }],
        ['text_category', { speedType: 'instant', speedLevel: 'normal', text: 'Bonjour tout le monde', clearBefore: false, pressEnter: true }],
        ['move_mouse', { movementType: 'absolute', behavior: 'instant', x: 10, y: 20 }],
      ]
      const actions = []
      let position = 0
      for (let i = 0; i < rows; i++) {
        const [type, parameters] = kinds[i % kinds.length]
        const row = (action_type, parameters) => ({
          id: `a0000000-0000-4000-8000-${pad(position)}`, macro_id: id, action_type, category: null,
          parameters: JSON.stringify(parameters), description: null, repeat_count: i % 7 === 0 ? 3 : null, position: position++,
          position_x: null, position_y: null, is_enabled: true, created_at: stamp, updated_at: stamp,
        })
        actions.push(row(type, parameters))
        if (i % 4 === 3) actions.push(row('delay', { duration: 500, unit: 'ms' }))
      }
      const macro = {
        id, name: 'Thousand rows', created_at: stamp, updated_at: stamp + 1, last_opened: null, is_favorite: true,
        is_enabled: true, folder_id: null, version: 1, tags: '[]', execution_count: 0, icon_name: 'KivoIcon',
        icon_color: 'blue', shortcut: null, execution_mode: 'debounce', actions_count: actions.length, graph_json: null,
      }
      try {
        await window.__VELTO__.invoke('save_macro_with_actions', { macroData: macro, actions })
        done({ ok: true })
      } catch (error) {
        done({ error: JSON.stringify(error) })
      }
    },
    rows,
    macroId,
  )
  if (saved.error) throw new Error(`save_macro_with_actions failed: ${saved.error}`)

  await waitFor(
    () =>
      browser.execute(() => {
        if (location.pathname !== '/macros') document.querySelector('[data-tour="nav-/macros"] button')?.click()
        return location.pathname === '/macros'
      }),
    { what: 'the macros page', timeout: 30000 },
  )

  const firstPaints = []
  const complete = []
  for (let i = 0; i < opens; i++) {
    // Back to the library with no tab open, then open the macro from its row.
    await waitFor(
      () =>
        browser.execute(() => {
          for (const b of document.querySelectorAll('[data-testid="macro-tab"] button, [data-testid="close-tab"]')) b.click()
          document.querySelector('[data-testid="library-tab"]')?.click()
          document.querySelector('[data-testid="library-macros"]')?.click()
          return document.querySelectorAll('[data-test="action-row"]').length === 0 && !!document.querySelector('[data-macro] .name')
        }),
      { what: 'the library without an open list', timeout: 20000 },
    )
    const r = await browser.executeAsync((rows, done) => {
      const row = [...document.querySelectorAll('[data-macro] .name')].find((el) => el.textContent.trim() === 'Thousand rows')
      if (!row) return done({ error: 'no library row' })
      const t0 = performance.now()
      let first = null
      let list = null
      const poll = () => {
        if (list === null && document.querySelector('[data-test="actions-list"]')) list = performance.now() - t0
        const n = document.querySelectorAll('[data-test="action-row"]').length
        if (first === null && n > 0) {
          // The frame after the rows are in the document is the one that shows them.
          requestAnimationFrame(() => (first = performance.now() - t0))
        }
        if (first !== null) return done({ first, list, drawn: n })
        if (performance.now() - t0 > 60000) return done({ error: `only ${n} rows after 60 s` })
        requestAnimationFrame(poll)
      }
      row.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, view: window }))
      requestAnimationFrame(poll)
    }, rows)
    if (r.error) throw new Error(r.error)
    if (process.env.VELTO_BENCH_VERBOSE) console.log(JSON.stringify(r))
    firstPaints.push(r.first)
    complete.push(r.drawn)
  }
  console.log(
    `list of ${rows} actions, library click to first painted rows: median ${median(firstPaints).toFixed(0)} ms, ` +
      `max ${Math.max(...firstPaints).toFixed(0)} ms over ${opens} opens (target: under 300 ms)`,
  )
  console.log(`rows in the document after the first paint: ${median(complete)} of ${rows} (only those near the view are drawn)`)

  // Scroll the list's scrolling ancestor from top to bottom, a step per frame, a few times over:
  // the machine may be shared, so each pass is shown and the median pass is the figure.
  const passes = []
  for (let pass = 0; pass < scrolls; pass++) {
    const scroll = await browser.executeAsync((done) => {
      const row = document.querySelector('[data-test="action-row"]')
      let box = row?.parentElement
      while (box && !(box.scrollHeight > box.clientHeight + 10 && /(auto|scroll)/.test(getComputedStyle(box).overflowY))) box = box.parentElement
      box = box || document.scrollingElement
      box.scrollTop = 0
      const frames = []
      let last = null
      const step = Math.max(40, Math.floor(box.clientHeight / 6))
      const tick = (now) => {
        if (last !== null) frames.push(now - last)
        last = now
        if (box.scrollTop + box.clientHeight >= box.scrollHeight - 1 || frames.length > 2000) {
          const measured = frames.slice(1)
          const sorted = [...measured].sort((a, b) => a - b)
          const total = measured.reduce((s, f) => s + f, 0)
          return done({
            frames: sorted.length, fps: (sorted.length * 1000) / total, p95: sorted[Math.floor(sorted.length * 0.95)],
            worst: sorted[sorted.length - 1], slow: measured.filter((f) => f > 20).length, height: box.scrollHeight,
          })
        }
        box.scrollTop += step
        requestAnimationFrame(tick)
      }
      // Two frames first, so that the jump back to the top is not counted.
      requestAnimationFrame(() => requestAnimationFrame(tick))
    })
    passes.push(scroll)
    if (process.env.VELTO_BENCH_VERBOSE) console.log(JSON.stringify(scroll))
  }
  const byFps = [...passes].sort((a, b) => a.fps - b.fps)
  const typical = byFps[Math.floor(byFps.length / 2)]
  const best = byFps[byFps.length - 1]
  const line = (s) =>
    `${s.fps.toFixed(1)} frames per second over ${s.frames} frames, 95th percentile frame ${s.p95.toFixed(1)} ms, ` +
    `worst ${s.worst.toFixed(1)} ms, ${s.slow} frames over 20 ms`
  console.log(`scrolling the list of ${rows} actions (${typical.height} px), median of ${passes.length} passes: ${line(typical)} (target: 60)`)
  if (passes.length > 1) console.log(`  best pass: ${line(best)}`)
} finally {
  await desktop.stop()
}
