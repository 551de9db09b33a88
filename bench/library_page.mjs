// The macro library of the real executable with 10,000 stored macros, timed in the page:
// from the click on the sidebar's macros entry to the first painted frame with the
// library's rows (target: under 500 ms), then each keystroke of a search typed in the
// library's search field to the painted frame that shows its results (target: under
// 50 ms). VELTO_BENCH_MACROS changes the number of macros, VELTO_BENCH_RUNS the number
// of first paints measured.
import { existsSync } from 'node:fs'
import { join } from 'node:path'
import { Desktop, waitFor } from '../e2e/lib/fixture.js'
import { invoke, skipOnboarding } from '../e2e/lib/page.js'

const count = Number(process.env.VELTO_BENCH_MACROS || 10000)
const runs = Number(process.env.VELTO_BENCH_RUNS || 5)
const QUERY = `macro ${Math.min(4321, count - 1)}`

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b)
  return s[Math.floor(s.length / 2)]
}
const figures = (xs) =>
  `median ${median(xs).toFixed(1)} ms, min ${Math.min(...xs).toFixed(1)} ms, max ${Math.max(...xs).toFixed(1)} ms`

const desktop = await new Desktop().start()
try {
  const browser = await desktop.startVelto()
  await waitFor(() => existsSync(join(desktop.dataDir, 'velto.db')), { what: 'velto.db', timeout: 20000 })
  await browser.setTimeout({ script: 10 * 60 * 1000 })
  await skipOnboarding(browser)

  // One batch document stores them all in one transaction; it is built in the page, so
  // the text does not cross WebDriver.
  const stored = await browser.executeAsync(async (count, done) => {
    const macros = []
    for (let i = 0; i < count; i++) {
      macros.push({
        actions: [],
        graph: null,
        metadata: { execution_count: 0, exported_at: 0, is_favorite: i % 500 === 0, tags: i % 7 === 0 ? 'rapport' : '', velto_export_version: '1.0', version: 1 },
        name: `Macro ${i}`,
      })
    }
    const text = JSON.stringify({ macros, metadata: { count, exported_at: 0, velto_export_version: '1.0' } })
    try {
      const t0 = performance.now()
      const ids = await window.__VELTO__.invoke('import_multiple_macros_from_json', { jsonContent: text })
      done({ stored: ids.length, ms: performance.now() - t0 })
    } catch (error) {
      done({ error: typeof error === 'string' ? error : JSON.stringify(error) })
    }
  }, count)
  if (stored.error) throw new Error(`storing the macros failed: ${stored.error}`)
  console.log(`stored ${stored.stored} macros in ${stored.ms.toFixed(0)} ms`)
  const listed = await invoke(browser, 'get_all_macros')
  if (!listed.ok || listed.value.length !== count) throw new Error(`get_all_macros answered ${listed.value?.length} macros`)

  await waitFor(() => browser.execute(() => !!document.querySelector('[data-tour="nav-/macros"] button')), { what: 'the sidebar' })

  // The read the library starts with, alone: the part of a first visit that is not the page's.
  const reads = await browser.executeAsync(async (done) => {
    const times = []
    for (let i = 0; i < 3; i++) {
      const t0 = performance.now()
      await window.__VELTO__.invoke('get_all_macros', {})
      times.push(performance.now() - t0)
    }
    done(times)
  })
  console.log(`get_all_macros of ${count} macros, page to page: ${figures(reads)} over ${reads.length} reads`)

  // What one frame costs here with nothing to do: under Xvfb frames come slower than on a
  // screen, and every figure below that waits for a painted frame includes this.
  const idleFrame = await browser.executeAsync((done) => {
    const times = []
    let last = 0
    const tick = (now) => {
      if (last) times.push(now - last)
      last = now
      if (times.length < 20) requestAnimationFrame(tick)
      else done(times.sort((a, b) => a - b)[10])
    }
    requestAnimationFrame(tick)
  })
  console.log(`one idle frame of the page: ${idleFrame.toFixed(1)} ms (median of 20)`)

  const inDocument = []
  const painted = []
  for (let run = 0; run < runs; run++) {
    // From Home each time, so the library's table is mounted anew.
    await browser.execute(() => document.querySelector('[data-tour="nav-/"] button').click())
    await waitFor(() => browser.execute(() => location.pathname === '/' && !document.querySelector('.macros-table')), {
      what: 'Home',
    })
    const r = await browser.executeAsync((done) => {
      const rowsShown = () => document.querySelectorAll('.macros-table tbody tr[data-macro]').length > 0
      const t0 = performance.now()
      const timer = setTimeout(() => {
        observer.disconnect()
        done({ error: 'no library rows within 20 s' })
      }, 20000)
      const observer = new MutationObserver(() => {
        if (!rowsShown()) return
        observer.disconnect()
        clearTimeout(timer)
        const rows = performance.now() - t0
        // The frame after the rows are in the document is the one that shows them.
        requestAnimationFrame(() =>
          done({ rows, painted: performance.now() - t0, count: document.querySelectorAll('.macros-table tbody tr').length }),
        )
      })
      observer.observe(document.body, { childList: true, subtree: true })
      document.querySelector('[data-tour="nav-/macros"] button').click()
    })
    if (r.error) throw new Error(r.error)
    inDocument.push(r.rows)
    painted.push(r.painted)
    if (run === 0) console.log(`the first page shows ${r.count} rows`)
  }
  console.log(`library of ${count} macros, click to rows in the document: ${figures(inDocument)} over ${runs} runs`)
  console.log(`library of ${count} macros, click to the painted frame with the rows: ${figures(painted)} (target: under 500 ms)`)

  const keys = await browser.executeAsync(async (query, done) => {
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()))
    const input = document.querySelector('[data-library-search] input')
    if (!input) return done({ error: 'no search field' })
    const toDocument = []
    const toFrame = []
    for (let i = 1; i <= query.length; i++) {
      await frame()
      const t0 = performance.now()
      input.value = query.slice(0, i)
      input.dispatchEvent(new Event('input', { bubbles: true }))
      // Vue writes the rows in a microtask: a task queued now runs after they are in.
      await new Promise((resolve) => setTimeout(resolve, 0))
      toDocument.push(performance.now() - t0)
      await frame()
      toFrame.push(performance.now() - t0)
    }
    const names = [...document.querySelectorAll('.macros-table tbody tr .name')].map((el) => el.textContent)
    done({ toDocument, toFrame, names })
  }, QUERY)
  if (keys.error) throw new Error(keys.error)
  if (!keys.names.some((name) => name.toLowerCase() === QUERY)) throw new Error(`the search did not find "${QUERY}": ${keys.names.join(', ')}`)
  console.log(
    `search "${QUERY}" over ${count} macros, keystroke to results in the document: ${figures(keys.toDocument)} ` +
      `over ${keys.toDocument.length} keystrokes (target: under 50 ms)`,
  )
  console.log(`search "${QUERY}" over ${count} macros, keystroke to the painted frame with the results: ${figures(keys.toFrame)}`)
} finally {
  await desktop.stop()
}
