// The macro library and editor of a test file's own desktop, as the user sees them: the
// stored macros set up behind the page, the library's rows page after page, a macro
// found through the search and opened, the stored actions read back.
import { waitFor } from './fixture.js'
import { callOk } from './macros.js'
import { invoke, onReadyVelto, pageTools, screenshot } from './page.js'
import { editorTools } from './editor.js'

export function macroEditorSuite() {
  const s = { desktop: null, browser: null }
  s.tools = pageTools(
    () => s.browser,
    () => s.desktop,
  )
  const { count, texts, click, clickOk, user } = s.tools
  const { showLibrary } = editorTools(s.tools)

  const BASE = 1_750_000_000_000

  const call = (cmd, args) => callOk(s.browser, cmd, args)

  // A stored macro with a chosen update time and favourite flag.
  async function store(id, name, { updated = BASE, favorite = false, actions = [] } = {}) {
    await call('save_macro_with_actions', {
      macroData: {
        id,
        name,
        created_at: BASE,
        updated_at: updated,
        last_opened: null,
        is_favorite: favorite,
        is_enabled: true,
        folder_id: null,
        version: 1,
        tags: '',
        execution_count: 0,
        icon_name: 'KivoIcon',
        icon_color: 'blue',
        shortcut: null,
        execution_mode: 'debounce',
        actions_count: actions.length,
        graph_json: null,
      },
      actions,
    })
  }

  const toastTexts = () => texts('.toast__message')

  const libraryNames = () => texts('[data-macro] .name')
  const tabNames = () => texts('[data-testid="macro-tab"] [data-testid="tab-name"]')

  // Every name of the library in its order, page after page.
  async function allLibraryNames() {
    while (await s.browser.execute(() => document.querySelector('[data-page-previous]')?.disabled === false)) {
      await click('[data-page-previous]')
    }
    const names = []
    for (;;) {
      const page = await libraryNames()
      names.push(...page)
      const more = await s.browser.execute(() => document.querySelector('[data-page-next]')?.disabled === false)
      if (!more) return names
      await click('[data-page-next]')
      await waitFor(async () => JSON.stringify(await libraryNames()) !== JSON.stringify(page), {
        what: 'the next page',
      })
    }
  }

  // Finds a macro through the library's search and opens it in a tab.
  async function openByName(name) {
    await showLibrary()
    // Typed again while the list is still loading.
    await waitFor(
      async () => {
        if ((await libraryNames()).includes(name)) return true
        if (process.env.VELTO_SHOTS_DEBUG) await shot('macroeditor-debug-search')
        if (await count(SEARCH)) await user().fill(SEARCH, name)
        return false
      },
      { what: `${name} in the library`, interval: 300, timeout: 20000 },
    )
    const index = await s.browser.execute(
      (n) =>
        [...document.querySelectorAll('[data-macro]')].findIndex(
          (r) => r.querySelector('.name')?.textContent.trim() === n,
        ),
      name,
    )
    await clickOk('[data-macro] .name', { index })
    await waitFor(
      async () => (await texts('[data-testid="macro-tab"][aria-selected="true"] [data-testid="tab-name"]'))[0] === name,
      {
        what: `the tab of ${name}`,
      },
    )
  }

  // The file input is hidden from the pointer; WebDriver only fills inputs it could reach.
  async function chooseFile(selector, path) {
    await s.browser.execute((s) => {
      const input = document.querySelector(s)
      Object.assign(input.style, {
        opacity: '1',
        pointerEvents: 'auto',
        width: '200px',
        height: '30px',
        position: 'fixed',
        left: '0',
        top: '0',
        zIndex: '99999',
      })
    }, selector)
    await (await s.browser.$(selector)).setValue(path)
  }

  const shot = (name) => screenshot(s.browser, name)

  const SEARCH = '[data-library-search] input, input[data-library-search]'

  async function storedActions(macroId) {
    const r = await invoke(s.browser, 'get_macro_with_actions', { macroId })
    if (!r.ok) return null
    return r.value.actions
      .slice()
      .sort((a, b) => a.position - b.position)
      .map((a) => [a.action_type, JSON.parse(a.parameters)])
  }
  const storedTypes = async (macroId) => (await storedActions(macroId))?.map(([type]) => type) ?? null
  const activeMacroId = () =>
    s.browser.execute(
      () => document.querySelector('[data-testid="macro-tab"][aria-selected="true"]')?.dataset.macroId ?? null,
    )

  // Drags the grip of visible row `from` to the edge of row `to` with the real pointer.
  const dragRow = async (from, to) => {
    const grip = await user().pointOf('[data-test="action-row"] [data-test="row-grip"]', { index: from })
    const target = await user().pointOf('[data-test="action-row"]', {
      index: to,
      fy: to > from ? 0.95 : 0.05,
      covered: true,
    })
    await user().drag(grip, { x: grip.x, y: target.y }, { steps: 10 })
  }

  onReadyVelto(s)

  return Object.assign(s, {
    BASE,
    call,
    store,
    toastTexts,
    libraryNames,
    tabNames,
    allLibraryNames,
    openByName,
    chooseFile,
    shot,
    SEARCH,
    storedActions,
    storedTypes,
    activeMacroId,
    dragRow,
  })
}
