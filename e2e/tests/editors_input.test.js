// What the input editors store is what the engine runs: the parameters each editor
// writes (its table tests show them) are run from the editor's command in the real
// executable, and the page itself sees the click, the keys and the typed text arrive.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { Desktop, note, waitFor } from '../lib/fixture.js'
import { decodePng } from '../lib/png.js'
import { pointerOf } from '../lib/x11.js'
import { invoke, pageTools, recordEvents, recordedEvents, skipOnboarding } from '../lib/page.js'
import { callOk, storeMacro, actionRow } from '../lib/macros.js'
import { editorTools } from '../lib/editor.js'
import { showSampleWindow } from '../lib/sample_window.js'

let desktop
let browser
const tools = pageTools(
  () => browser,
  () => desktop,
)
const { count, clickOk, goToMacros } = tools
const { editorWith } = editorTools(tools)

// A field in the page that takes the focus and records what reaches it.
async function focusedField() {
  await browser.execute(() => {
    document.getElementById('e2e-field')?.remove()
    const field = document.createElement('input')
    field.id = 'e2e-field'
    field.style.cssText = 'position:fixed;top:10px;left:10px;width:300px;z-index:99999'
    window.__e2eKeys = []
    window.__e2eClicks = []
    field.addEventListener('keydown', (e) =>
      window.__e2eKeys.push({ code: e.code, ctrl: e.ctrlKey, shift: e.shiftKey, alt: e.altKey }),
    )
    document.addEventListener(
      'mousedown',
      (e) => window.__e2eClicks.push({ x: e.screenX, y: e.screenY, button: e.button }),
      true,
    )
    document.body.appendChild(field)
    field.focus()
  })
  await waitFor(() => browser.execute(() => document.activeElement?.id === 'e2e-field'), { what: 'the field focused' })
}

async function runFromEditor(actions) {
  const r = await invoke(browser, 'execute_macro_actions_from_editor', { actions })
  assert.ok(r.ok, `the run failed: ${JSON.stringify(r.error)}`)
}

const pointer = () => pointerOf(desktop)

before(async () => {
  note('before-all hook')
  desktop = await new Desktop().start()
  browser = await desktop.startVelto()
  await skipOnboarding(browser)
})

after(async () => {
  note('after-all hook')
  await desktop?.stop()
})

test('a left click as the click editor stores it lands where the editor said', async () => {
  await focusedField()
  // A point well inside the page's window, in screen pixels.
  const target = await browser.execute(() => ({
    x: Math.round(window.screenX + window.innerWidth / 2),
    y: Math.round(window.screenY + window.outerHeight - window.innerHeight + window.innerHeight / 2),
  }))
  await runFromEditor([
    {
      id: 'c1',
      action_type: 'left_click',
      parameters: {
        button: 'left',
        clickType: 'simple',
        clickPhase: 'complete',
        positionMode: 'absolute',
        x: target.x,
        y: target.y,
      },
    },
  ])
  assert.deepEqual(await pointer(), target)
  const clicks = await waitFor(
    async () => {
      const seen = await browser.execute(() => window.__e2eClicks)
      return seen.length > 0 ? seen : null
    },
    { what: 'the click in the page' },
  )
  assert.equal(clicks[0].button, 0)
})

test('a key combination as the key editor stores it arrives with its modifiers', async () => {
  await focusedField()
  await runFromEditor([
    {
      id: 'k1',
      action_type: 'key_category',
      parameters: {
        inputType: 'combination',
        pressType: 'complete',
        capturedCombination: ['Control', 'Shift', 'KeyA:a'],
      },
    },
  ])
  const keys = await waitFor(
    async () => {
      const seen = await browser.execute(() => window.__e2eKeys.filter((k) => k.code === 'KeyA'))
      return seen.length > 0 ? seen : null
    },
    { what: 'Ctrl+Shift+A in the page' },
  )
  assert.deepEqual(keys[0], { code: 'KeyA', ctrl: true, shift: true, alt: false })
})

test('a text as the text editor stores it is typed into the focused field', async () => {
  await focusedField()
  await runFromEditor([
    {
      id: 't1',
      action_type: 'text_category',
      parameters: { text: 'Bonjour velto 42', speedType: 'linear', speedLevel: 'fast', customDelay: 20 },
    },
  ])
  const typed = await waitFor(
    async () => {
      const value = await browser.execute(() => document.getElementById('e2e-field').value)
      return value === 'Bonjour velto 42' ? value : null
    },
    { what: 'the text typed', detail: () => 'see the field' },
  )
  assert.equal(typed, 'Bonjour velto 42')
})

const shownKeys = () =>
  browser.execute(() => document.querySelector('.key-capture-modal .display-text')?.textContent.trim() ?? null)
const started = async (macroId) =>
  (await recordedEvents(browser)).filter(([name, p]) => name === 'macro-execution-started' && p.macroId === macroId)
    .length

test('the key capture dialog holds a registered hot key back while it listens, and lets it fire after', async () => {
  const HOTKEY_MACRO = 'bbbbbbbb-0000-4000-8000-000000000001'
  await storeMacro(browser, HOTKEY_MACRO, 'Raccourci', [actionRow('h1', HOTKEY_MACRO, 0, 'wait', { duration: 1 })])
  await callOk(browser, 'register_native_shortcut', {
    shortcut: 'Ctrl+Alt+K',
    filePath: HOTKEY_MACRO,
    fileName: 'Raccourci',
    executionMode: 'instant',
    targetKind: 'macro',
  })

  // A new macro in the editor with one key press, its editor open.
  await goToMacros()
  await clickOk('[data-testid="library-tab"]')
  await clickOk('[data-testid="library-macros"]')
  await waitFor(() => count('[data-library-create]'), { what: 'the library toolbar' })
  await clickOk('[data-library-create]')
  await waitFor(() => count('[data-testid="add-action"]'), { what: 'the new tab' })
  await clickOk('[data-testid="add-action"]')
  await waitFor(() => count('[data-action="simple-keyboard"]'), { what: 'the catalogue' })
  await clickOk('[data-action="simple-keyboard"]')
  await waitFor(() => count('[data-action="key-category"]'), { what: 'the key entry' })
  await clickOk('[data-action="key-category"]')
  await waitFor(async () => (await count('[data-test="action-row"]')) === 1, { what: 'the key row' })
  if (!(await count('.keyboard-action-editor'))) await clickOk('[data-test="row-expand"]')
  await waitFor(() => count('.keyboard-action-editor'), { what: 'the key editor' })
  await clickOk('.input-type-choice [data-value="combination"]')
  await waitFor(() => count('.key-capture-button'), { what: 'the capture button' })

  // The hot key fires before the dialog opens.
  await recordEvents(browser)
  assert.equal((await desktop.run('xdotool', ['key', 'ctrl+alt+k'])).code, 0)
  await waitFor(async () => (await started(HOTKEY_MACRO)) === 1, { what: 'the hot key to run its macro' })

  await clickOk('.key-capture-button')
  await waitFor(() => count('.key-capture-modal'), { what: 'the capture dialog' })
  // Suspended, the combination is no longer grabbed: it reaches the dialog as keys.
  await waitFor(
    async () => {
      await desktop.run('xdotool', ['key', 'ctrl+alt+k'])
      return (await shownKeys()) === 'Ctrl + Alt + K'
    },
    { what: 'the dialog to capture Ctrl+Alt+K', detail: async () => `shown: ${await shownKeys()}` },
  )
  assert.equal(await started(HOTKEY_MACRO), 1, 'the hot key fired while the dialog listened')
  await clickOk('.key-capture-modal .confirm-button')
  await waitFor(async () => (await count('.key-capture-modal')) === 0, { what: 'the dialog to close' })
  await waitFor(() => count('.captured-combination'), { what: 'the captured combination in the editor' })

  // Resumed, the hot key runs its macro again.
  await waitFor(
    async () => {
      await desktop.run('xdotool', ['key', 'ctrl+alt+k'])
      return (await started(HOTKEY_MACRO)) >= 2
    },
    { what: 'the hot key to fire again after the dialog closed' },
  )
})

async function overlayShown(title) {
  await waitFor(async () => (await desktop.run('xdotool', ['search', '--onlyvisible', '--name', title])).code === 0, {
    what: `the overlay "${title}"`,
    timeout: 15000,
  })
}

const fieldValue = (selector) => browser.execute((s) => document.querySelector(s)?.value ?? null, selector)

test('the point picker of the click editor fills the coordinates', async () => {
  await editorWith('mouse-actions', 'left-click', '.mouse-click-editor')
  await clickOk('.mouse-click-editor .pick-button')
  await overlayShown('Velto point selection')
  assert.equal((await desktop.run('xdotool', ['mousemove', '640', '400', 'click', '1'])).code, 0)
  await waitFor(async () => (await fieldValue('.mouse-click-editor .position-x')) === '640', { what: 'X filled' })
  assert.equal(await fieldValue('.mouse-click-editor .position-y'), '400')
})

test('the image capture dialog stores a PNG of the area that the image search then finds', async () => {
  await editorWith('mouse-actions', 'conditional-click', '.mouse-advanced-editor')
  await clickOk('.image-source-choice [data-value="screen"]')
  await waitFor(() => count('.capture-button'), { what: 'the capture button' })
  // The picture comes from another program's window, kept above in the screen's lower-left
  // corner: searches leave Velto's own windows out, so a picture of Velto is never found.
  const { sample, origin } = await showSampleWindow(desktop)
  const area = { x: origin.x + 10, y: origin.y + 10, width: 180, height: 60 }
  await clickOk('.capture-button')
  await waitFor(() => count('.image-capture-modal .select-area'), { what: 'the image capture dialog' })
  await clickOk('.image-capture-modal .select-area')
  await overlayShown('Velto area selection')
  const dragged = await desktop.run('xdotool', [
    'mousemove',
    String(area.x),
    String(area.y),
    'mousedown',
    '1',
    'mousemove',
    String(area.x + 90),
    String(area.y + 30),
    'mousemove',
    String(area.x + area.width),
    String(area.y + area.height),
    'mouseup',
    '1',
  ])
  assert.equal(dragged.code, 0, dragged.err)
  await waitFor(() => count('.image-capture-button .preview-picture'), { what: 'the captured image in the editor' })
  const dataUrl = await browser.execute(() =>
    document.querySelector('.image-capture-button .preview-picture').getAttribute('src'),
  )
  const png = decodePng(dataUrl)
  assert.equal(png.width, area.width)
  assert.equal(png.height, area.height)
  const shownArea = await browser.execute(() =>
    document.querySelector('.image-capture-button .image-area')?.textContent.trim(),
  )
  assert.equal(shownArea, `${area.width}×${area.height}px (${area.x}, ${area.y})`)

  // The parameters as the editor holds them now, run from the editor's command.
  await runFromEditor([
    {
      id: 'i1',
      action_type: 'conditional_click',
      parameters: {
        advanced_type: 'image',
        x: 0,
        y: 0,
        imageSelectionType: 'screen',
        recognitionMode: 'manual',
        matchMethod: 'exact',
        confidenceThreshold: 0.75,
        capturedImage: { area, dataUrl },
      },
    },
  ])
  assert.deepEqual(await pointer(), { x: area.x + area.width / 2, y: area.y + area.height / 2 })
  sample.kill()
})
