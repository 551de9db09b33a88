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
const QUERY = 'macro 4321'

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

  const firstPaints = []
  for (let run = 0; run < runs; run++) {
    // From Home each time, so the library is built anew from the stored list.
    await browser.execute(() => document.querySelector('[data-tour="nav-/"] button').click())
    await waitFor(() => browser.execute(() => location.pathname === '/' && !document.querySelector('.macros-table')), {
      what: 'Home',
    })
    const r = await browser.executeAsync((done) => {
      const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()))
      const t0 = performance.now()
      document.querySelector('[data-tour="nav-/macros"] button').click()
      const deadline = t0 + 20000
      const poll = async () => {
        while (performance.now() < deadline) {
          await frame()
          if (document.querySelectorAll('.macros-table tbody tr[data-macro]').length > 0) {
            // The frame after the rows are in the document is the one that shows them.
            await frame()
            done({ ms: performance.now() - t0, rows: document.querySelectorAll('.macros-table tbody tr').length })
            return
          }
        }
        done({ error: 'no library rows within 20 s' })
      }
      void poll()
    })
    if (r.error) throw new Error(r.error)
    firstPaints.push(r.ms)
    if (run === 0) console.log(`the first page shows ${r.rows} rows`)
  }
  console.log(`library of ${count} macros, click to first painted rows: ${figures(firstPaints)} over ${runs} runs (target: under 500 ms)`)

  const keys = await browser.executeAsync(async (query, done) => {
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()))
    const input = document.querySelector('[data-library-search] input')
    if (!input) return done({ error: 'no search field' })
    const times = []
    for (let i = 1; i <= query.length; i++) {
      const text = query.slice(0, i)
      const t0 = performance.now()
      input.value = text
      input.dispatchEvent(new Event('input', { bubbles: true }))
      // Vue writes the rows before the next frame; the frame after that shows them.
      await frame()
      await frame()
      times.push(performance.now() - t0)
    }
    const names = [...document.querySelectorAll('.macros-table tbody tr .name')].map((el) => el.textContent)
    done({ times, names })
  }, QUERY)
  if (keys.error) throw new Error(keys.error)
  if (!keys.names.includes('Macro 4321')) throw new Error(`the search did not find "Macro 4321": ${keys.names.join(', ')}`)
  console.log(
    `search "${QUERY}" over ${count} macros, keystroke to painted results: ${figures(keys.times)} over ${keys.times.length} keystrokes, ` +
      `first keystroke ${keys.times[0].toFixed(1)} ms (target: under 50 ms)`,
  )
} finally {
  await desktop.stop()
}
