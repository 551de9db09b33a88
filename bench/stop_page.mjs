// Stop latency through the real executable on a private desktop, timed in the page: a
// stored macro waiting ten minutes is started by id and stopped, 50 times, while a macro
// file with a long wait holds the sync lane. Figures: from the stop request to the
// "macro-execution-stopped" event in the page (target: p99 within 60 ms).
import { existsSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { Desktop, waitFor } from '../e2e/lib/fixture.js'

const stops = Number(process.env.VELTO_BENCH_STOPS || 50)
const quantile = (xs, q) => {
  const s = [...xs].sort((a, b) => a - b)
  return s[Math.min(s.length - 1, Math.ceil(q * s.length) - 1)]
}

const desktop = await new Desktop().start()
try {
  const browser = await desktop.startVelto()
  await waitFor(() => existsSync(join(desktop.dataDir, 'velto.db')), { what: 'velto.db', timeout: 20000 })
  await browser.setTimeout({ script: 10 * 60 * 1000 })
  const file = join(desktop.root, 'busy.json')
  writeFileSync(file, JSON.stringify({ name: 'busy', actions: [{ id: 'w', action_type: 'wait', parameters: { duration: 600000 } }] }))

  const result = await browser.executeAsync(
    async (file, stops, done) => {
      const v = window.__VELTO__
      const id = '99999999-0000-4000-8000-0000000000aa'
      const stamp = 1700000000000
      const stopped = new Map()
      const started = new Set()
      v.setEventSink((name, payload) => {
        if (name === 'macro-execution-stopped') stopped.get(payload.executionId)?.(performance.now())
        if (name === 'macro-execution-started') started.add(payload.executionId)
      })
      const sleep = (ms) => new Promise((r) => setTimeout(r, ms))
      try {
        await v.invoke('save_macro_with_actions', {
          macroData: {
            id, name: 'Long wait', created_at: stamp, updated_at: stamp, last_opened: null, is_favorite: false,
            is_enabled: true, folder_id: null, version: 1, tags: '[]', execution_count: 0, icon_name: 'KivoIcon',
            icon_color: 'purple', shortcut: null, execution_mode: 'debounce', actions_count: 1, graph_json: null,
          },
          actions: [{
            id: 'b0000000-0000-4000-8000-000000000001', macro_id: id, action_type: 'wait', category: null,
            parameters: '{"duration":600000}', description: null, repeat_count: null, position: 0, position_x: null,
            position_y: null, is_enabled: true, created_at: stamp, updated_at: stamp,
          }],
        })
        // Holds the sync lane for ten minutes; it is never awaited.
        v.invoke('execute_macro_file', { filePath: file }).catch(() => {})
        await sleep(200)
        const times = []
        for (let i = 0; i < stops; i++) {
          const executionId = await v.invoke('execute_macro_by_id_async', { macroId: id })
          // Let the run reach its wait.
          await sleep(100)
          const seen = new Promise((resolve) => stopped.set(executionId, resolve))
          const t0 = performance.now()
          v.invoke('stop_macro_execution', { executionId }).catch(() => {})
          const t1 = await Promise.race([seen, sleep(5000).then(() => null)])
          if (t1 === null) return done({ error: `stop ${i} was not answered by a stopped event within 5 s` })
          times.push(t1 - t0)
        }
        done({ times, started: started.size })
      } catch (error) {
        done({ error: typeof error === 'string' ? error : JSON.stringify(error) })
      }
    },
    file,
    stops,
  )
  if (result.error) throw new Error(result.error)
  const t = result.times
  console.log(
    `stop to "macro-execution-stopped" in the page, sync lane busy: median ${quantile(t, 0.5).toFixed(1)} ms, ` +
      `p99 ${quantile(t, 0.99).toFixed(1)} ms, max ${Math.max(...t).toFixed(1)} ms over ${t.length} stops (target: p99 within 60 ms)`,
  )
} finally {
  await desktop.stop()
}
