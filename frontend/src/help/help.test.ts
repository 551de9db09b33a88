import { describe, expect, it } from 'vitest'
import { i18n } from '@/i18n'
import { HELP_ARTICLES, HELP_CATEGORIES, filterArticles, resolveArticle, searchableText } from './helpContent'
import { MACRO_EXAMPLES, buildExampleFile, exampleFileToRecords, hasExampleTag } from './macroExamples'
import { addedMacroId } from './exampleLibrary'

const { t, te } = i18n.global
const translate = (key: string) => t(key)
const exists = (key: string) => te(key)
const resolved = () => HELP_ARTICLES.map((a) => resolveArticle(a, translate, exists))
const ids = (list: { id: string }[]) => list.map((a) => a.id)

describe('help articles', () => {
  it('has a text for every block, step and branch of every article', () => {
    i18n.global.locale.value = 'fr'
    for (const article of resolved()) {
      const texts = searchableText(article)
      expect(texts).not.toContain('helptutorials.content')
    }
    expect(HELP_CATEGORIES.filter((c) => c.section).map((c) => c.id)).toEqual(['examples', 'videos'])
  })

  it.each([
    ['no search: the category in order', 'getting-started', '', ['first-steps', 'interface-overview']],
    ['a blank search is no search', 'scheduler', '   ', ['scheduler-basics', 'scheduler-repetition']],
    ['a match only in a step detail', 'getting-started', '  UN GESTE QUE VOUS ', ['first-steps']],
    ['a match in a branch step', 'node-editor', 'réessayer', ['node-editor-basics']],
    ['a diagram title counts', 'conditions-variables', 'cycle d', ['global-variables']],
    ['nothing matches', 'automations', 'xyzzy', []],
    ['another category never leaks in', 'examples', '', []],
  ])('%s', (_name, category, query, expected) => {
    i18n.global.locale.value = 'fr'
    expect(ids(filterArticles(resolved(), HELP_ARTICLES, category, query))).toEqual(expected)
  })

  it('reads optional diagram titles and details only where they exist', () => {
    i18n.global.locale.value = 'fr'
    const [macroExecution] = resolved().filter((a) => a.id === 'macro-execution')
    const diagram = macroExecution.blocks[2]
    expect(diagram.kind === 'diagram' && diagram.title).toBe(undefined)
    expect(diagram.kind === 'diagram' && diagram.steps.map((s) => [s.detail, s.tone])).toEqual([
      [undefined, 'neutral'],
      [undefined, 'primary'],
      [undefined, 'neutral'],
      [undefined, 'success'],
    ])
  })
})

describe('example macros', () => {
  it('builds the file of each example in the active language', () => {
    i18n.global.locale.value = 'fr'
    const counts = MACRO_EXAMPLES.map((e) => buildExampleFile(e, translate).actions.length)
    expect(counts).toEqual([2, 1, 10, 8, 2])
    const click = buildExampleFile(MACRO_EXAMPLES[4], translate)
    expect(click.actions[0].parameters).toMatchObject({
      searchText: 'Accepter',
      language: 'fra',
      confidenceThreshold: 0.75,
    })
    i18n.global.locale.value = 'en'
    const english = buildExampleFile(MACRO_EXAMPLES[4], translate)
    expect(english.name).toBe('Click on a text')
    expect(english.actions[0].parameters).toMatchObject({ searchText: 'Accept', language: 'eng' })
    i18n.global.locale.value = 'fr'
  })

  it('writes the auto-clicker as the exchange format describes it', () => {
    i18n.global.locale.value = 'fr'
    expect(buildExampleFile(MACRO_EXAMPLES[0], translate)).toEqual({
      name: 'Auto-clic',
      actions: [
        { type: 'delay', parameters: { duration: 3000, unit: 'ms' }, repeat: 1, is_enabled: true },
        {
          type: 'left_click',
          parameters: {
            button: 'left',
            clickType: 'simple',
            clickPhase: 'complete',
            positionMode: 'relative',
            x: 0,
            y: 0,
            delayType: 'fixed',
            fixedDelay: 100,
            modifiers: [],
            repeatDelayMs: 2000,
          },
          repeat: 10,
          is_enabled: true,
        },
      ],
      graph: null,
      metadata: { tags: 'example:auto-clicker', is_favorite: false, velto_export_version: '1.0' },
    })
  })

  it('turns a file into a complete macro record and ordered action rows', () => {
    i18n.global.locale.value = 'fr'
    let n = 0
    const file = buildExampleFile(MACRO_EXAMPLES[2], translate)
    const { macro, actions } = exampleFileToRecords(file, { newId: () => `id-${++n}`, now: 1700000000000 })
    expect(Object.keys(macro)).toEqual([
      'id',
      'name',
      'created_at',
      'updated_at',
      'last_opened',
      'is_favorite',
      'is_enabled',
      'folder_id',
      'version',
      'tags',
      'execution_count',
      'icon_name',
      'icon_color',
      'shortcut',
      'execution_mode',
      'actions_count',
      'graph_json',
    ])
    expect(macro).toMatchObject({
      id: 'id-1',
      name: 'Fenêtres côte à côte',
      tags: 'example:side-by-side',
      is_enabled: true,
      version: 1,
      execution_count: 0,
      icon_name: 'KivoIcon',
      icon_color: 'blue',
      execution_mode: 'debounce',
      actions_count: 10,
      graph_json: null,
      shortcut: null,
    })
    expect(actions).toHaveLength(10)
    expect(Object.keys(actions[0])).toHaveLength(13)
    expect(actions.map((a) => a.position)).toEqual([0, 1, 2, 3, 4, 5, 6, 7, 8, 9])
    expect(new Set(actions.map((a) => a.id)).size).toBe(10)
    expect(actions.every((a) => a.macro_id === 'id-1' && a.created_at === 1700000000000)).toBe(true)
    expect(JSON.parse(actions[2].parameters)).toMatchObject({ capturedCombination: ['Meta', 'ArrowLeft'] })
    expect(actions[0].action_type).toBe('launch_app')
  })

  it.each([
    ['example:quick-text, work', 'quick-text', true],
    ['work ,  example:quick-text ', 'quick-text', true],
    ['example:quick-text-2', 'quick-text', false],
    ['', 'quick-text', false],
  ])('tags %j mark %s: %s', (tags, id, expected) => {
    expect(hasExampleTag(tags, id)).toBe(expected)
  })

  it('opens the first macro of the library made from the example', () => {
    const library = [
      { id: 'a', tags: 'misc' },
      { id: 'b', tags: 'example:gentle-wake' },
      { id: 'c', tags: 'example:gentle-wake' },
    ]
    expect(addedMacroId(library, 'gentle-wake')).toBe('b')
    expect(addedMacroId(library, 'auto-clicker')).toBeUndefined()
  })
})

describe('adding an example', () => {
  it('stores the macro and its actions in one command and announces the change', async () => {
    const { installFakeShell } = await import('@/shell/fake')
    const { addExample } = await import('./exampleLibrary')
    const shell = installFakeShell({
      commands: { save_macro_with_actions: (args) => (args.macroData as { id: string }).id },
    })
    i18n.global.locale.value = 'fr'
    const result = await addExample(MACRO_EXAMPLES[1])
    await shell.flush()
    const [call] = shell.callsOf('save_macro_with_actions')
    const macro = call.macroData as { id: string; name: string; tags: string }
    const rows = call.actions as { action_type: string; parameters: string; macro_id: string }[]
    expect(result).toEqual({ id: macro.id, name: 'Texte rapide' })
    expect(macro.tags).toBe('example:quick-text')
    expect(rows).toHaveLength(1)
    expect(rows[0].macro_id).toBe(macro.id)
    expect(JSON.parse(rows[0].parameters).text).toContain('Bonjour')
    expect(shell.callsOf('plugin:event|emit')).toEqual([{ event: 'macros-changed' }])
    shell.uninstall()
  })

  it('passes a refused save on and announces nothing', async () => {
    const { installFakeShell } = await import('@/shell/fake')
    const { addExample } = await import('./exampleLibrary')
    const shell = installFakeShell()
    await expect(addExample(MACRO_EXAMPLES[0])).rejects.toBe('Command save_macro_with_actions not found')
    expect(shell.callsOf('plugin:event|emit')).toEqual([])
    shell.uninstall()
  })
})
