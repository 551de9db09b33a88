// A row's native tooltip on a 1920 × 1080 screen, its window maximised: it goes with the
// pointer, hovered and left with real X input.
import { test } from 'node:test'
import { waitFor } from '../lib/fixture.js'

import { editorTools } from '../lib/editor.js'
import { largeScreenVelto } from '../lib/large_screen.js'
const s = largeScreenVelto({ tour: false })
const { count, user } = s.tools
const { pickFromCatalogue, hoverRow, newMacro } = editorTools(s.tools)

// The toolkit's tooltip windows on the screen (a page's title attribute shows in one).
async function tooltipWindows() {
  const ids = (await s.desktop.run('xdotool', ['search', '--onlyvisible', '--class', '.'])).out
    .trim()
    .split('\n')
    .filter(Boolean)
  const shown = []
  for (const id of ids) {
    if ((await s.desktop.xprop(['-id', id, '_NET_WM_WINDOW_TYPE'])).includes('_NET_WM_WINDOW_TYPE_TOOLTIP'))
      shown.push(id)
  }
  return shown
}

// A native tooltip (a title) shows in a window of the toolkit's own; it must go with the
// pointer, whether the hand moves on at once or clicks first.
const TOOLTIP_CASES = [
  ['the pointer leaves the button', false],
  ['the button is clicked and the pointer leaves it', true],
]
for (const [how, clickFirst] of TOOLTIP_CASES) {
  test(`a row's Expand tooltip goes once ${how}`, async () => {
    await newMacro()
    await pickFromCatalogue('[data-testid="add-action"]', 'mouse-actions', 'left-click')
    await waitFor(async () => (await count('[data-test="action-row"]')) === 1, { what: 'the row' })
    await hoverRow(0)
    await user().hover('[data-test="action-row"] [data-test="row-expand"]')
    await waitFor(async () => (await tooltipWindows()).length > 0, { what: 'the Expand tooltip', timeout: 8000 })
    if (clickFirst) await user().click('[data-test="action-row"] [data-test="row-expand"]')
    // Away to the editor's empty part, as a hand moves on.
    await user().moveTo({ selector: '.macro-editor-view', fx: 0.5, fy: 0.97, covered: true })
    await waitFor(async () => (await tooltipWindows()).length === 0, {
      what: 'the tooltip to go once the pointer left',
      timeout: 5000,
    })
  })
}
