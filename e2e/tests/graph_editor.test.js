// The node view of the macro editor in the real executable: a list macro shown as a graph,
// an if node added after its action with a failing action on the if's "false" branch,
// saved as a graph, run from the editor with the failing node marked from the run's
// "macro-execution-node-failed" event, then undone step by step back to the list it
// started as. Screenshots of the node view go to /tmp/shots/graph-*.png.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { note, waitFor } from '../lib/fixture.js'
import { actionRow, callOk, storeMacro } from '../lib/macros.js'
import { graphSuite } from '../lib/graph.js'
import { clientWindowByTitle } from '../lib/x11.js'

const g = graphSuite()
const { count, clickOk, canvasNodes, openMacro, addFromButton, shot } = g

const MACRO = 'aaaaaaaa-0000-4000-8000-000000000171'
const MOVE = 'aaaaaaaa-0000-4000-8000-0000000001a1'

// What the database holds for the macro: its graph document (or null) and its action types.
async function stored() {
  const value = await callOk(g.browser, 'get_macro_with_actions', { macroId: MACRO })
  const graph = value.macro_info.graph_json ? JSON.parse(value.macro_info.graph_json) : null
  return {
    graph,
    types: value.actions
      .slice()
      .sort((a, b) => a.position - b.position)
      .map((a) => a.action_type),
  }
}

test('an if node added in the node view, saved, run with its failing node marked, then undone back to the list', async () => {
  await storeMacro(g.browser, MACRO, 'Graphe', [
    actionRow(MOVE, MACRO, 0, 'move_mouse', { movementType: 'absolute', behavior: 'instant', x: 5, y: 5 }),
  ])
  await openMacro('Graphe')
  await clickOk('[data-testid="graph-view-button"]')
  await waitFor(
    async () => JSON.stringify((await canvasNodes()).map(([id]) => id)) === JSON.stringify(['start', MOVE]),
    {
      what: 'the start node and the action on the canvas',
    },
  )

  // The action's add button: an if node after it, joined to it by the gesture.
  await addFromButton(`[data-node-id="${MOVE}"] [data-testid="add-node-button"]`, 'if')
  try {
    await waitFor(async () => (await canvasNodes()).some(([, kind]) => kind === 'logic'), { what: 'the if node' })
  } catch (e) {
    await shot('graph-debug-if')
    note(JSON.stringify(await canvasNodes()))
    note(
      await g.browser.execute(
        () => document.querySelector('[data-palette-panel]')?.outerHTML.slice(0, 400) ?? 'no panel',
      ),
    )
    note(JSON.stringify(await stored()))
    throw e
  }
  const ifId = (await canvasNodes()).find(([, kind]) => kind === 'logic')[0]

  // On its "false" branch, a macro call that names no macro: the run goes there (the if
  // has no check chain) and that node fails.
  await addFromButton(`[data-node-id="${ifId}"] [data-branch="false"] [data-testid="add-node-button"]`, 'run_macro')
  await waitFor(async () => (await canvasNodes()).length === 4, { what: 'the node on the false branch' })
  const failingId = (await canvasNodes()).map(([id]) => id).find((id) => ![MOVE, ifId, 'start'].includes(id))

  await clickOk('[data-testid="save-button"]')
  await waitFor(
    async () => {
      const { graph, types } = await stored()
      if (!graph || types.length !== 0) return false
      const links = graph.edges.map((e) => `${e.source}.${e.sourceHandle}>${e.target}.${e.targetHandle}`)
      return (
        graph.nodes.length === 4 &&
        links.includes(`start.next>${MOVE}.in`) &&
        links.includes(`${MOVE}.next>${ifId}.in`) &&
        links.includes(`${ifId}.false>${failingId}.in`)
      )
    },
    { what: 'the graph saved with its four nodes and three edges, without actions', timeout: 20000 },
  )

  await clickOk('[data-testid="run-button"]')
  await waitFor(async () => (await canvasNodes()).find(([id]) => id === failingId)?.[2] === 'failed-last-run', {
    what: 'the failing node marked by the run',
    timeout: 30000,
  })
  assert.deepEqual(
    (await canvasNodes()).filter(([, , state]) => state === 'failed-last-run').map(([id]) => id),
    [failingId],
  )
  await waitFor(
    async () =>
      (await g.browser.execute(() => document.querySelector('[data-testid="run-button"]')?.textContent.trim())) ===
      'Exécuter',
    {
      what: 'the run over',
      timeout: 20000,
    },
  )

  // Pictures of the node view, light and dark, 800×600 and maximised.
  const window = await waitFor(() => clientWindowByTitle(g.desktop, 'Velto'), { what: 'the main X window' })
  for (const theme of ['light', 'dark']) {
    await callOk(g.browser, 'set_setting', { key: 'theme', value: theme })
    await g.browser.execute((t) => (document.documentElement.dataset.theme = t), theme)
    await waitFor(() => g.browser.execute((t) => document.documentElement.dataset.theme === t, theme), {
      what: `the ${theme} theme`,
    })
    for (const size of ['800x600', 'max']) {
      if (size === 'max') await g.desktop.run('xdotool', ['windowsize', window, '100%', '100%'])
      else await g.desktop.run('xdotool', ['windowsize', '--sync', window, '800', '600'])
      await waitFor(
        () => g.browser.execute((max) => (max ? window.innerWidth > 1000 : window.innerWidth <= 800), size === 'max'),
        {
          what: `the page at ${size}`,
        },
      )
      // Fitted again until every node lies inside the resized canvas.
      await waitFor(
        async () =>
          (await canvasNodes()).length === 4 &&
          g.browser.execute(() => {
            const box = document.querySelector('[data-testid="graph-canvas"]').getBoundingClientRect()
            return [...document.querySelectorAll('[data-testid="graph-node"]')].every((n) => {
              const r = n.getBoundingClientRect()
              return r.left >= box.left && r.right <= box.right && r.top >= box.top && r.bottom <= box.bottom
            })
          }),
        { what: 'the whole graph in view after the resize', interval: 300 },
      )
      // The canvas and the editor's toolbar fit in the window.
      const overflow = await g.browser.execute(() =>
        ['[data-testid="graph-canvas"]', '[data-testid="run-button"]', '[data-testid="graph-snap"]']
          .map((s) => [s, document.querySelector(s)?.getBoundingClientRect().right ?? 0])
          .filter(([, right]) => right > window.innerWidth + 0.5)
          .map(([s, right]) => `${s} ends at ${Math.round(right)} of ${window.innerWidth}`),
      )
      assert.deepEqual(overflow, [], `at ${size}`)
      await waitFor(async () => (await count('.toast__message')) === 0, {
        what: 'the toasts gone',
        timeout: 20000,
        interval: 500,
      })
      await shot(`graph-${theme}-${size}`)
    }
  }

  // Undo, step by step, to the graph the list made: each gesture was two steps.
  for (let step = 0; step < 4; step++) {
    await waitFor(() => count('[data-testid="graph-undo"]:not(.gc-tool--inert)'), {
      what: `undo step ${step + 1} available`,
    })
    await clickOk('[data-testid="graph-undo"]')
  }
  await waitFor(
    async () => JSON.stringify((await canvasNodes()).map(([id]) => id)) === JSON.stringify(['start', MOVE]),
    {
      what: 'the canvas back at the start',
    },
  )
  assert.equal(await count('[data-testid="graph-undo"]:not(.gc-tool--inert)'), 0)
  await clickOk('[data-testid="save-button"]')
  await waitFor(
    async () => {
      const { graph, types } = await stored()
      return graph === null && JSON.stringify(types) === JSON.stringify(['move_mouse'])
    },
    { what: 'the macro stored as its one-action list again', timeout: 20000 },
  )
  // And the list view takes it back.
  await clickOk('[data-testid="list-view-button"]')
  await waitFor(async () => (await count('[data-test="action-row"]')) === 1, {
    what: 'the action row in the list view',
  })
})
