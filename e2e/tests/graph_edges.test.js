// An edge drawn in the node view with a real drag, from an action's output handle to an
// if node's input handle, and saved with the graph.
import { test } from 'node:test'
import { waitFor } from '../lib/fixture.js'
import { actionRow, callOk, storeMacro } from '../lib/macros.js'
import { graphSuite } from '../lib/graph.js'
import { reloadPage } from '../lib/page.js'

const g = graphSuite()
const { clickOk, user, canvasNodes, openMacro, addFromButton, shot } = g

test("an edge drawn with the pointer from an action's output to an if node's input joins them", async () => {
  const macro = 'aaaaaaaa-0000-4000-8000-000000000172'
  const move = 'aaaaaaaa-0000-4000-8000-0000000001a2'
  await storeMacro(g.browser, macro, 'Arêtes', [
    actionRow(move, macro, 0, 'move_mouse', { movementType: 'absolute', behavior: 'instant', x: 5, y: 5 }),
  ])
  await reloadPage(g.browser)
  await openMacro('Arêtes')
  await clickOk('[data-testid="graph-view-button"]')
  await waitFor(async () => (await canvasNodes()).some(([id]) => id === move), { what: 'the action on the canvas' })
  await addFromButton('[data-testid="node-palette-button"]', 'if')
  const ifId = await waitFor(async () => (await canvasNodes()).find(([, kind]) => kind === 'logic')?.[0], {
    what: 'the if node',
  })
  const edges = () => g.browser.execute(() => document.querySelectorAll('.vue-flow__edge').length)
  const before = await edges()
  const handle = (node, id) => `.vue-flow__handle[data-nodeid="${node}"][data-handleid="${id}"]`
  // The drag starts on the output's dot: whatever lies over it covers it from the user too.
  const from = await user().pointOf(handle(move, 'next'))
  const to = await user().pointOf(handle(ifId, 'in'), { covered: true })
  await user().drag(from, to, { steps: 12 })
  try {
    await waitFor(async () => (await edges()) === before + 1, {
      what: 'the edge drawn between the two handles',
      timeout: 10000,
    })
  } catch (e) {
    await shot('graph-edge-drag')
    throw e
  }
  await clickOk('[data-testid="save-button"]')
  await waitFor(
    async () => {
      const value = await callOk(g.browser, 'get_macro_with_actions', { macroId: macro })
      const graph = value.macro_info.graph_json ? JSON.parse(value.macro_info.graph_json) : null
      return graph?.edges.some(
        (e) => e.source === move && e.sourceHandle === 'next' && e.target === ifId && e.targetHandle === 'in',
      )
    },
    { what: 'the edge saved', timeout: 20000 },
  )
})
