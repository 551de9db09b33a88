// What the input editors store is what the engine runs: the parameters each editor
// writes (its table tests show them) are run from the editor's command in the real
// executable, and the page itself sees the click, the keys and the typed text arrive.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { Desktop, note, waitFor } from '../lib/fixture.js'
import { invoke } from '../lib/page.js'

let desktop
let browser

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
    document.addEventListener('mousedown', (e) => window.__e2eClicks.push({ x: e.screenX, y: e.screenY, button: e.button }), true)
    document.body.appendChild(field)
    field.focus()
  })
  await waitFor(() => browser.execute(() => document.activeElement?.id === 'e2e-field'), { what: 'the field focused' })
}

async function runFromEditor(actions) {
  const r = await invoke(browser, 'execute_macro_actions_from_editor', { actions })
  assert.ok(r.ok, `the run failed: ${JSON.stringify(r.error)}`)
}

async function pointer() {
  const r = await desktop.run('xdotool', ['getmouselocation', '--shell'])
  assert.equal(r.code, 0, r.err)
  const fields = Object.fromEntries(r.out.trim().split('\n').map((l) => l.split('=')))
  return { x: Number(fields.X), y: Number(fields.Y) }
}

before(async () => {
  note('before-all hook')
  desktop = await new Desktop().start()
  browser = await desktop.startVelto()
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
      parameters: { button: 'left', clickType: 'simple', clickPhase: 'complete', positionMode: 'absolute', x: target.x, y: target.y },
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
      parameters: { inputType: 'combination', pressType: 'complete', capturedCombination: ['Control', 'Shift', 'KeyA:a'] },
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
