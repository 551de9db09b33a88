// One large macro through the real executable on a private desktop, timed in the page:
// save_macro_with_actions, then get_macro_with_actions until the reply is a value in the
// page (target: under 1 s for 100,000 actions). VELTO_BENCH_ACTIONS changes the size.
import { existsSync } from 'node:fs'
import { join } from 'node:path'
import { Desktop, waitFor } from '../e2e/lib/fixture.js'
import { measured } from './cpu.mjs'

const count = Number(process.env.VELTO_BENCH_ACTIONS || 100000)
const reads = Number(process.env.VELTO_BENCH_READS || 5)

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b)
  return s[Math.floor(s.length / 2)]
}

const desktop = await new Desktop().start()
try {
  const browser = await desktop.startVelto()
  await waitFor(() => existsSync(join(desktop.dataDir, 'velto.db')), { what: 'velto.db', timeout: 20000 })
  await browser.setTimeout({ script: 30 * 60 * 1000 })

  // The macro is made in the page itself: a reply or an argument of this size would
  // otherwise cross WebDriver too.
  const saved = await browser.executeAsync(
    async (count, done) => {
      const id = '99999999-0000-4000-8000-000000000001'
      const stamp = 1700000000000
      const pad = (n) => String(n).padStart(12, '0')
      const actions = []
      for (let i = 0; i < count; i++) {
        actions.push({
          id: `a0000000-0000-4000-8000-${pad(i)}`, macro_id: id, action_type: 'left_click', category: 'Souris',
          parameters: '{"button":"left","clickType":"simple","delayType":"fixed","fixedDelay":100,"x":640,"y":480}',
          description: 'Clic gauche', repeat_count: null, position: i, position_x: (i % 40) * 120.5,
          position_y: Math.floor(i / 40) * 80.25, is_enabled: true, created_at: stamp, updated_at: stamp,
        })
      }
      const macro = {
        id, name: 'Large macro', created_at: stamp, updated_at: stamp, last_opened: null, is_favorite: false,
        is_enabled: true, folder_id: null, version: 1, tags: '[]', execution_count: 0, icon_name: 'KivoIcon',
        icon_color: 'purple', shortcut: null, execution_mode: 'debounce', actions_count: count, graph_json: null,
      }
      try {
        const t0 = performance.now()
        await window.__VELTO__.invoke('save_macro_with_actions', { macroData: macro, actions })
        done({ id, ms: performance.now() - t0 })
      } catch (error) {
        done({ error: typeof error === 'string' ? error : JSON.stringify(error) })
      }
    },
    count,
  )
  if (saved.error) throw new Error(`save_macro_with_actions failed: ${saved.error}`)
  console.log(`save_macro_with_actions of ${count} actions, page to page: ${saved.ms.toFixed(0)} ms`)

  const times = []
  const cpu = { shell: 0, web: 0 }
  for (let i = 0; i < reads; i++) {
    const { result: r, shell, web } = await measured(desktop, () => browser.executeAsync(
      async (id, count, done) => {
        try {
          const t0 = performance.now()
          const m = await window.__VELTO__.invoke('get_macro_with_actions', { macroId: id })
          const ms = performance.now() - t0
          const ok = m.actions.length === count && m.actions[count - 1].position === count - 1
          done({ ms, ok })
        } catch (error) {
          done({ error: typeof error === 'string' ? error : JSON.stringify(error) })
        }
      },
      saved.id,
      count,
    ))
    cpu.shell += shell
    cpu.web += web
    if (r.error) throw new Error(`get_macro_with_actions failed: ${r.error}`)
    if (!r.ok) throw new Error('get_macro_with_actions answered another macro')
    times.push(r.ms)
  }
  console.log(
    `get_macro_with_actions of ${count} actions, page to page: median ${median(times).toFixed(0)} ms, ` +
      `min ${Math.min(...times).toFixed(0)} ms, max ${Math.max(...times).toFixed(0)} ms over ${times.length} reads (target: under 1000 ms; ` +
      `CPU a read: shell ${(cpu.shell / reads).toFixed(0)} ms, web process ${(cpu.web / reads).toFixed(0)} ms)`,
  )
} finally {
  await desktop.stop()
}
