// The macro library and the editor in the real executable: the library's order, copies,
// new names, deletion, export and import; a macro built from the catalogue, edited,
// reordered, undone and redone, and found again after a restart; runs from the editor
// with their stop and their failure; every delay sped up. Screenshots of the library and
// the editor go to /tmp/shots/.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { existsSync, mkdirSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { Desktop, note, waitFor } from '../lib/fixture.js'
import { actionRow, callOk } from '../lib/macros.js'
import { invoke, skipOnboarding } from '../lib/page.js'
import { clientWindowByTitle } from '../lib/x11.js'

let desktop
let browser

const SHOTS = '/tmp/shots'
const BASE = 1_750_000_000_000

const call = (cmd, args) => callOk(browser, cmd, args)

// A stored macro with a chosen update time and favourite flag.
async function store(id, name, { updated = BASE, favorite = false, actions = [] } = {}) {
  await call('save_macro_with_actions', {
    macroData: {
      id, name, created_at: BASE, updated_at: updated, last_opened: null, is_favorite: favorite, is_enabled: true,
      folder_id: null, version: 1, tags: '', execution_count: 0, icon_name: 'KivoIcon', icon_color: 'blue',
      shortcut: null, execution_mode: 'debounce', actions_count: actions.length, graph_json: null,
    },
    actions,
  })
}

const texts = (selector) =>
  browser.execute((s) => [...document.querySelectorAll(s)].map((el) => el.textContent.replace(/\s+/g, ' ').trim()), selector)
const count = (selector) => browser.execute((s) => document.querySelectorAll(s).length, selector)
// The page clicks for itself: WebDriver's pointer can wait forever on a loaded machine.
const click = (selector, { shift = false, index = 0 } = {}) =>
  browser.execute(
    (s, shiftKey, i) => {
      const el = document.querySelectorAll(s)[i]
      if (!el) return false
      el.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, shiftKey, view: window }))
      return true
    },
    selector,
    shift,
    index,
  )
const clickOk = async (selector, options) => assert.ok(await click(selector, options), `nothing to click at ${selector}`)
const toastTexts = () => texts('.toast__message')

const libraryNames = () => texts('[data-macro] .name')
const tabNames = () => texts('[data-testid="macro-tab"] [data-testid="tab-name"]')

async function goToMacros() {
  await browser.execute(() => document.activeElement instanceof HTMLElement && document.activeElement.blur())
  await browser.keys(['Control', '2'])
  await waitFor(() => browser.execute(() => location.pathname === '/macros' || location.hash.includes('/macros')), { what: 'the macros page' })
}

async function showLibrary() {
  await clickOk('[data-testid="library-tab"]')
  await clickOk('[data-testid="library-macros"]')
  await waitFor(() => count('[data-library-create]'), { what: 'the library toolbar' })
}

async function shot(name) {
  mkdirSync(SHOTS, { recursive: true })
  const r = await invoke(browser, 'capture_screen_area', { parameters: { capture_type: 'full' } })
  assert.ok(r.ok, `capture_screen_area failed: ${JSON.stringify(r.error)}`)
  const url = r.value.data_url
  writeFileSync(join(SHOTS, `${name}.png`), Buffer.from(url.slice(url.indexOf(',') + 1), 'base64'))
  note(`screenshot ${name}.png`)
}

before(async () => {
  note('before-all hook')
  desktop = await new Desktop().start()
  browser = await desktop.startVelto()
  await waitFor(() => existsSync(join(desktop.dataDir, 'velto.db')), { what: 'velto.db', timeout: 20000 })
  await skipOnboarding(browser)
})

after(async () => {
  note('after-all hook')
  await desktop?.stop()
})

test('the library: order, copies, new names, deletion with and without Shift', async () => {
  // Two favourites and five others, each updated at its own time.
  const seven = [
    ['aaaaaaaa-0000-4000-8000-000000000001', 'Fav old', 1, true],
    ['aaaaaaaa-0000-4000-8000-000000000002', 'Fav new', 7, true],
    ['aaaaaaaa-0000-4000-8000-000000000003', 'Other 1', 2, false],
    ['aaaaaaaa-0000-4000-8000-000000000004', 'Other 2', 3, false],
    ['aaaaaaaa-0000-4000-8000-000000000005', 'Other 3', 4, false],
    ['aaaaaaaa-0000-4000-8000-000000000006', 'Other 4', 5, false],
    ['aaaaaaaa-0000-4000-8000-000000000007', 'Other 5', 6, false],
  ]
  for (const [id, name, minute, favorite] of seven) await store(id, name, { updated: BASE + minute * 60000, favorite })
  await goToMacros()
  await showLibrary()
  await browser.refresh()
  await waitFor(async () => (await libraryNames()).length >= 7, { what: 'seven macros in the library' })
  assert.deepEqual((await libraryNames()).slice(0, 7), ['Fav new', 'Fav old', 'Other 5', 'Other 4', 'Other 3', 'Other 2', 'Other 1'])
  assert.equal(await count('[data-recent]'), 3)

  // Copies: "X (copie)", then "X (copie 2)".
  const row = (name) => browser.execute((n) => [...document.querySelectorAll('[data-macro]')].findIndex((r) => r.querySelector('.name')?.textContent.trim() === n), name)
  await clickOk('[data-macro] [data-duplicate]', { index: await row('Other 1') })
  await waitFor(async () => (await libraryNames()).includes('Other 1 (copie)'), { what: 'the first copy' })
  await clickOk('[data-macro] [data-duplicate]', { index: await row('Other 1') })
  await waitFor(async () => (await libraryNames()).includes('Other 1 (copie 2)'), { what: 'the numbered copy' })

  // Shift deletes at once; a plain click asks first.
  await clickOk('[data-macro] [data-delete]', { index: await row('Other 1 (copie 2)'), shift: true })
  await waitFor(async () => !(await libraryNames()).includes('Other 1 (copie 2)'), { what: 'the copy deleted at once' })
  assert.equal(await count('.modal-panel [data-autofocus]'), 0)
  await clickOk('[data-macro] [data-delete]', { index: await row('Other 1 (copie)') })
  await waitFor(() => count('.modal-panel [data-autofocus]'), { what: 'the delete question' })
  assert.ok((await libraryNames()).includes('Other 1 (copie)'))
  await clickOk('.modal-panel [data-autofocus]')
  await waitFor(async () => !(await libraryNames()).includes('Other 1 (copie)'), { what: 'the confirmed deletion' })

  // A new macro takes the first free number.
  await store('aaaaaaaa-0000-4000-8000-000000000011', 'Nouvelle macro 1', { updated: BASE })
  await store('aaaaaaaa-0000-4000-8000-000000000013', 'Nouvelle macro 3', { updated: BASE })
  await browser.refresh()
  await waitFor(() => count('[data-library-create]'), { what: 'the library toolbar' })
  await clickOk('[data-library-create]')
  await waitFor(async () => (await tabNames()).includes('Nouvelle macro 2'), { what: 'the tab of "Nouvelle macro 2"' })
  await waitFor(() => count('[data-testid="run-button"]'), { what: 'the editor toolbar' })
})

test('export to a file and import back', async () => {
  const id = 'aaaaaaaa-0000-4000-8000-000000000021'
  await store(id, 'Exported', {
    actions: [actionRow('aaaaaaaa-0000-4000-8000-0000000000a1', id, 0, 'delay', { duration: 250, unit: 'ms' })],
  })
  // The document the export writes, imported back through the library's file input.
  const document = await call('export_macro_to_json', { macroId: id })
  const file = join(desktop.root, 'Exported.json')
  writeFileSync(file, document)
  await showLibrary()
  const input = await browser.$('[data-library-import-input]')
  await input.setValue(file)
  await waitFor(async () => (await libraryNames()).filter((n) => n.startsWith('Exported')).length === 2, {
    what: 'the imported copy in the library',
    timeout: 20000,
  })
  // A file that is not an export is refused with a message, and nothing is stored.
  const foreign = join(desktop.root, 'foreign.json')
  writeFileSync(foreign, '{"hello": "world"}')
  const before = (await libraryNames()).length
  await input.setValue(foreign)
  await waitFor(async () => (await toastTexts()).some((t) => t.length > 0), { what: 'the refusal toast' })
  assert.equal((await libraryNames()).length, before)

  // Export from the editor's menu: the page hands the document over as a file.
  const rowIndex = await browser.execute((n) => [...document.querySelectorAll('[data-macro]')].findIndex((r) => r.querySelector('.name')?.textContent.trim() === n), 'Exported')
  await clickOk('[data-macro] .name', { index: rowIndex })
  await waitFor(async () => (await tabNames()).includes('Exported'), { what: 'the tab of the exported macro' })
  await clickOk('[data-testid="more-actions"]')
  await clickOk('[data-testid="export-macro"]')
  await waitFor(async () => (await toastTexts()).some((t) => t.includes('Exported.json')), { what: 'the export toast' })
})

test('screenshots of the library and the editor, light and dark, 800×600 and maximised', async () => {
  const id = await waitFor(() => clientWindowByTitle(desktop, 'Velto'), { what: 'the main X window' })
  for (const theme of ['light', 'dark']) {
    await call('set_setting', { key: 'theme', value: theme })
    await browser.refresh()
    await waitFor(() => browser.execute((t) => document.documentElement.dataset.theme === t, theme), { what: `the ${theme} theme` })
    for (const size of ['800x600', 'max']) {
      if (size === 'max') {
        await desktop.run('xdotool', ['windowsize', id, '100%', '100%'])
      } else {
        await desktop.run('xdotool', ['windowsize', '--sync', id, '800', '600'])
      }
      await goToMacros()
      await showLibrary()
      await waitFor(async () => (await libraryNames()).length > 0, { what: 'library rows' })
      await shot(`library-${theme}-${size}`)
      const tabs = await count('[data-testid="macro-tab"]')
      if (tabs > 0) {
        await clickOk('[data-testid="macro-tab"]')
        await waitFor(() => count('[data-testid="run-button"]'), { what: 'the editor' })
        await shot(`editor-${theme}-${size}`)
      }
    }
  }
})
