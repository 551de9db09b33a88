// Ready-made example macros: what each one does, the file that describes it
// (the macro exchange format) and the stored records it becomes.
import type { MacroActionRecord, MacroRecord } from '@/services/api/macros'

export interface ExampleAction {
  type: string
  parameters: Record<string, unknown>
  repeat: number
  is_enabled: boolean
}

export interface ExampleFile {
  name: string
  actions: ExampleAction[]
  graph: null
  metadata: { tags: string; is_favorite: boolean; velto_export_version: '1.0' }
}

export type Translate = (key: string) => string

export interface MacroExample {
  id: string
  icon: string
  actions: (t: Translate) => ExampleAction[]
}

const itemKey = (id: string, field: string) => `views.macros.examples.items.${id}.${field}`

const action = (type: string, parameters: Record<string, unknown>, repeat = 1): ExampleAction => ({
  type,
  parameters,
  repeat,
  is_enabled: true,
})

const delay = (ms: number) => action('delay', { duration: ms, unit: 'ms' })

const leftClick = (repeat: number, repeatDelayMs: number) =>
  action(
    'left_click',
    {
      button: 'left',
      clickType: 'simple',
      clickPhase: 'complete',
      positionMode: 'relative',
      x: 0,
      y: 0,
      delayType: 'fixed',
      fixedDelay: 100,
      modifiers: [],
      repeatDelayMs,
    },
    repeat,
  )

// The desktop's own programs stand in for the file manager and the calculator.
const FILE_MANAGER = { applicationName: 'Files', applicationPath: '/usr/bin/nautilus', processName: 'nautilus' }
const CALCULATOR = {
  applicationName: 'Calculator',
  applicationPath: '/usr/bin/gnome-calculator',
  processName: 'gnome-calculator',
}

const launch = (app: typeof FILE_MANAGER) =>
  action('launch_app', { selectionMode: 'browse', ...app, runAsAdmin: false })

const combination = (...keys: string[]) =>
  action('key_category', {
    inputType: 'combination',
    capturedCombination: keys,
    pressType: 'complete',
    delayType: 'fixed',
    fixedDelay: 100,
  })

const escapeKey = () =>
  action('key_category', {
    inputType: 'key',
    capturedKey: 'Escape:Escape',
    pressType: 'complete',
    delayType: 'fixed',
    fixedDelay: 100,
  })

const setVolume = (value: number) =>
  action('settings_category', { category: 'sound', mode: 'set', adjustValue: 0, fixedValue: value })
const raiseVolume = (by: number) =>
  action('settings_category', { category: 'sound', mode: 'adjust', adjustValue: by, fixedValue: 50 })
const playSound = (sound: string) => action('play_sound_category', { selectedSound: sound, soundPath: sound })

export const MACRO_EXAMPLES: MacroExample[] = [
  { id: 'auto-clicker', icon: 'click', actions: () => [delay(3000), leftClick(10, 2000)] },
  {
    id: 'quick-text',
    icon: 'keyboard',
    actions: (t) => [action('text_category', { text: t(itemKey('quick-text', 'text')) })],
  },
  {
    id: 'side-by-side',
    icon: 'layout-columns',
    actions: () => [
      launch(FILE_MANAGER),
      delay(1800),
      combination('Meta', 'ArrowLeft'),
      delay(600),
      escapeKey(),
      launch(CALCULATOR),
      delay(1800),
      combination('Meta', 'ArrowRight'),
      delay(600),
      escapeKey(),
    ],
  },
  {
    id: 'gentle-wake',
    icon: 'volume',
    actions: () => [
      setVolume(10),
      playSound('alarm'),
      ...[1, 2, 3].flatMap(() => [raiseVolume(10), playSound('alarm')]),
    ],
  },
  {
    id: 'click-on-text',
    icon: 'scan',
    actions: (t) => [
      action('conditional_click', {
        advancedType: 'text',
        searchText: t(itemKey('click-on-text', 'searchText')),
        language: t(itemKey('click-on-text', 'language')),
        confidenceThreshold: 0.75,
        x: 0,
        y: 0,
      }),
      playSound('default'),
    ],
  },
]

export const exampleTag = (id: string) => `example:${id}`

/** The example as a macro file, its texts in the language active now. */
export function buildExampleFile(example: MacroExample, t: Translate): ExampleFile {
  return {
    name: t(itemKey(example.id, 'name')),
    actions: example.actions(t),
    graph: null,
    metadata: { tags: exampleTag(example.id), is_favorite: false, velto_export_version: '1.0' },
  }
}

// ---- stored records ---------------------------------------------------------

export interface RecordOptions {
  newId: () => string
  now: number
}

/**
 * The records a macro file becomes in the library: a new enabled list macro
 * with the mascot icon on blue, the file's tags and favourite mark, and one
 * row per action in file order.
 */
export function exampleFileToRecords(
  file: ExampleFile,
  { newId, now }: RecordOptions,
): { macro: MacroRecord; actions: MacroActionRecord[] } {
  const macroId = newId()
  const macro: MacroRecord = {
    id: macroId,
    name: file.name,
    created_at: now,
    updated_at: now,
    last_opened: null,
    is_favorite: file.metadata.is_favorite,
    is_enabled: true,
    folder_id: null,
    version: 1,
    tags: file.metadata.tags,
    execution_count: 0,
    icon_name: 'KivoIcon',
    icon_color: 'blue',
    shortcut: null,
    execution_mode: 'debounce',
    actions_count: file.actions.length,
    graph_json: null,
  }
  const actions = file.actions.map((entry, position): MacroActionRecord => ({
    id: newId(),
    macro_id: macroId,
    action_type: entry.type,
    category: null,
    parameters: JSON.stringify(entry.parameters ?? {}),
    description: null,
    repeat_count: Number.isInteger(entry.repeat) ? entry.repeat : null,
    position,
    position_x: null,
    position_y: null,
    is_enabled: entry.is_enabled,
    created_at: now,
    updated_at: now,
  }))
  return { macro, actions }
}

/** Whether a macro's comma-separated tags mark it as this example. */
export function hasExampleTag(tags: string | null | undefined, exampleId: string): boolean {
  if (!tags) return false
  const wanted = exampleTag(exampleId)
  return tags.split(',').some((tag) => tag.trim() === wanted)
}
