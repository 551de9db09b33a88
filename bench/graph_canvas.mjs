// The graph canvas with one stored graph macro of 500 nodes, through the real executable
// on a private desktop, timed in the page: frames per second while a node is dragged
// across the canvas and while the canvas zooms in and out (target: over 30 for both).
// VELTO_BENCH_NODES changes the size, VELTO_BENCH_FRAMES the frames of each gesture.
import { existsSync } from 'node:fs'
import { join } from 'node:path'
import { Desktop, waitFor } from '../e2e/lib/fixture.js'
import { invoke, skipOnboarding } from '../e2e/lib/page.js'

const count = Number(process.env.VELTO_BENCH_NODES || 500)
const frames = Number(process.env.VELTO_BENCH_FRAMES || 240)
const macroId = '99999999-0000-4000-8000-000000000020'

// A main chain of action nodes with an if node every tenth step whose false branch holds
// one more action, so the graph is not linear and is stored as a graph.
function buildGraph(n) {
  const nodes = [{ id: 'start', type: 'start', label: 'start', parameters: {}, position: { x: 40, y: 120 } }]
  const edges = []
  const kinds = [
    ['left_click', { button: 'left', clickType: 'simple', clickPhase: 'complete', delayType: 'fixed', fixedDelay: 100, x: 640, y: 480, modifiers: [] }],
    ['text_category', { speedType: 'instant', speedLevel: 'normal', text: 'Bonjour', clearBefore: false, pressEnter: false }],
    ['move_mouse', { movementType: 'absolute', behavior: 'instant', x: 10, y: 20 }],
  ]
  let previous = 'start'
  let handle = 'next'
  let column = 1
  for (let i = 1; nodes.length < n; i++) {
    const id = `n${i}`
    const isIf = i % 10 === 0
    const [type, parameters] = isIf ? ['if', {}] : kinds[i % kinds.length]
    nodes.push({ id, type, label: type, parameters, position: { x: 40 + column * 340, y: 120 + (i % 3) * 20 } })
    edges.push({ id: `e${i}`, source: previous, sourceHandle: handle, target: id, targetHandle: 'in', ...(i % 4 === 0 ? { delayMs: 500 } : {}) })
    if (isIf && nodes.length < n) {
      const branch = `b${i}`
      nodes.push({ id: branch, type: 'move_mouse', label: 'move_mouse', parameters: kinds[2][1], position: { x: 40 + (column + 1) * 340, y: 420 } })
      edges.push({ id: `f${i}`, source: id, sourceHandle: 'false', target: branch, targetHandle: 'in' })
    }
    previous = id
    handle = isIf ? 'true' : 'next'
    column++
  }
  return { nodes, edges }
}

const desktop = await new Desktop().start()
try {
  const browser = await desktop.startVelto()
  await waitFor(() => existsSync(join(desktop.dataDir, 'velto.db')), { what: 'velto.db', timeout: 20000 })
  await skipOnboarding(browser)
  await browser.setTimeout({ script: 5 * 60 * 1000 })

  const graph = buildGraph(count)
  const stamp = 1700000000000
  const macro = {
    id: macroId, name: 'Five hundred nodes', created_at: stamp, updated_at: stamp + 1, last_opened: null, is_favorite: true,
    is_enabled: true, folder_id: null, version: 1, tags: '[]', execution_count: 0, icon_name: 'KivoIcon',
    icon_color: 'blue', shortcut: null, execution_mode: 'debounce', actions_count: 0, graph_json: JSON.stringify(graph),
  }
  const saved = await invoke(browser, 'save_macro_with_actions', { macroData: macro, actions: [] })
  if (!saved.ok) throw new Error(`save_macro_with_actions failed: ${JSON.stringify(saved.error)}`)

  await waitFor(
    () =>
      browser.execute(() => {
        if (location.pathname !== '/macros') document.querySelector('[data-tour="nav-/macros"] button')?.click()
        return location.pathname === '/macros'
      }),
    { what: 'the macros page', timeout: 30000 },
  )
  // Open the macro from its library row; a tab whose content holds a graph opens in the node view.
  await waitFor(
    () =>
      browser.execute((name) => {
        document.querySelector('[data-testid="library-tab"]')?.click()
        const row = [...document.querySelectorAll('[data-macro] .name')].find((el) => el.textContent.trim() === name)
        row?.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, view: window }))
        document.querySelector('[data-testid="graph-view-button"]')?.click()
        return document.querySelectorAll('[data-testid="graph-node"]').length > 0
      }, macro.name),
    { what: 'the graph canvas with its nodes', timeout: 60000 },
  )

  const result = await browser.executeAsync((frames, done) => {
    const summary = (times) => {
      const steady = times.slice(2)
      const total = steady.reduce((s, f) => s + f, 0)
      const sorted = [...steady].sort((a, b) => a - b)
      return { fps: (steady.length * 1000) / total, p95: sorted[Math.floor(sorted.length * 0.95)], worst: sorted[sorted.length - 1] }
    }
    // Runs `step(i)` once a frame for `n` frames and hands back the frame times.
    // The page's own work for a step (the event and the updates it sets off) is timed
    // apart from the frame, which also holds style, layout and painting.
    const scripting = []
    const everyFrame = (n, step) =>
      new Promise((resolve) => {
        const times = []
        let last = performance.now()
        let i = 0
        const tick = async (now) => {
          times.push(now - last)
          last = now
          if (i >= n) return resolve(times)
          const t0 = performance.now()
          step(i++)
          await Promise.resolve()
          await Promise.resolve()
          scripting.push(performance.now() - t0)
          requestAnimationFrame(tick)
        }
        requestAnimationFrame(tick)
      })
    const scriptMedian = (from, to) => [...scripting.slice(from, to)].sort((a, b) => a - b)[Math.floor((to - from) / 2)]
    const pane = document.querySelector('.vue-flow__pane') || document.querySelector('.vue-flow')
    const box = pane.getBoundingClientRect()
    const drawnNodes = () => document.querySelectorAll('.vue-flow__node').length
    ;(async () => {
      // The same canvas left alone, for the frame rate this desktop gives an idle page.
      const idle = await everyFrame(60, () => {})
      // Drag: press on the title of the node nearest the middle, move the pointer a few pixels
      // each frame, let go. Within the view first; then out past the canvas's edge, where the
      // canvas pans along under the node.
      const mouse = (type, x, y) => new MouseEvent(type, { bubbles: true, cancelable: true, view: window, button: 0, buttons: type === 'mouseup' ? 0 : 1, clientX: x, clientY: y })
      const middle = { x: box.left + box.width / 2, y: box.top + box.height / 2 }
      const nearest = () =>
        [...document.querySelectorAll('.vue-flow__node')].sort((a, b) => {
          const d = (el) => Math.hypot(el.getBoundingClientRect().left - middle.x, el.getBoundingClientRect().top - middle.y)
          return d(a) - d(b)
        })[0]
      const dragNode = async (reachX, reachY, from) => {
        const node = nearest()
        const start = node.getBoundingClientRect()
        const x0 = from ? from.x : start.left + 60
        const y0 = from ? from.y : start.top + 20
        node.dispatchEvent(mouse('mousedown', start.left + 60, start.top + 20))
        const times = await everyFrame(frames, (i) => {
          const t = i / frames
          window.dispatchEvent(mouse('mousemove', x0 + reachX * Math.sin(t * Math.PI * 4), y0 + reachY * Math.sin(t * Math.PI * 2)))
        })
        window.dispatchEvent(mouse('mouseup', x0, y0))
        return { times, moved: node.getBoundingClientRect().left !== start.left || node.getBoundingClientRect().top !== start.top }
      }
      const inView = await dragNode(Math.min(300, box.width / 2 - 120), Math.min(150, box.height / 2 - 80))
      const drag = inView.times
      const moved = inView.moved
      const drawnWhileDragging = drawnNodes()
      const atEdge = (await dragNode(box.width / 2 + 40, 0, { x: middle.x, y: middle.y })).times
      // Zoom: one wheel notch a frame about the middle of the canvas, out to the lowest zoom and back.
      const cx = box.left + box.width / 2
      const cy = box.top + box.height / 2
      let lowestZoom = Infinity
      const scale = () => Number(/scale\(([\d.]+)\)/.exec(document.querySelector('.vue-flow__transformationpane')?.style.transform || '')?.[1] ?? NaN)
      const zoom = await everyFrame(frames, (i) => {
        lowestZoom = Math.min(lowestZoom, scale())
        const out = i % 120 < 60
        pane.dispatchEvent(new WheelEvent('wheel', { bubbles: true, cancelable: true, view: window, deltaY: out ? 40 : -40, deltaMode: 0, clientX: cx, clientY: cy }))
      })
      const zoomedOut = (() => {
        const m = /scale\(([\d.]+)\)/.exec(document.querySelector('.vue-flow__transformationpane')?.style.transform || '')
        return m ? Number(m[1]) : null
      })()
      done({
        idle: summary(idle), drag: { ...summary(drag), script: scriptMedian(60, 60 + frames) },
        edge: { ...summary(atEdge), script: scriptMedian(60 + frames, 60 + 2 * frames) },
        zoom: { ...summary(zoom), script: scriptMedian(60 + 2 * frames, 60 + 3 * frames) },
        moved, drawnWhileDragging, drawnAtEnd: drawnNodes(), zoomAtEnd: zoomedOut, lowestZoom,
      })
    })().catch((error) => done({ error: String(error && error.stack || error) }))
  }, frames)
  if (result.error) throw new Error(result.error)
  if (process.env.VELTO_BENCH_VERBOSE) console.log(JSON.stringify(result))
  if (!result.moved) throw new Error('the dragged node did not move')
  if (!(result.lowestZoom < 0.5)) throw new Error(`the canvas did not zoom out (lowest zoom ${result.lowestZoom})`)
  const line = (what, r) =>
    `${what}: ${r.fps.toFixed(1)} frames per second over ${frames} frames, 95th percentile frame ${r.p95.toFixed(1)} ms, ` +
    `worst ${r.worst.toFixed(1)} ms, page script ${r.script.toFixed(1)} ms a step (target: over 30)`
  console.log(`graph canvas with ${graph.nodes.length} nodes and ${graph.edges.length} edges (${result.drawnWhileDragging} drawn in view)`)
  console.log(`the canvas left alone: ${result.idle.fps.toFixed(1)} frames per second (the desktop's own pace)`)
  console.log(line('dragging a node within the view', result.drag))
  console.log(line('dragging a node past the edge (the canvas pans along)', result.edge))
  console.log(line(`zooming the canvas (down to ${result.lowestZoom.toFixed(2)})`, result.zoom))
} finally {
  await desktop.stop()
}
