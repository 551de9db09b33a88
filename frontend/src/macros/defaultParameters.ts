// What a new (or reset) action starts with, per editor type, when the user
// keeps default values on; with them off every action starts empty and its
// editor shows its own first step. The objects are shared and frozen: copy
// one before changing it.
import type { ActionParameters } from './types'

function frozen<T>(value: T): T {
  if (value && typeof value === 'object') {
    for (const member of Object.values(value as object)) frozen(member)
    Object.freeze(value)
  }
  return value
}

const EMPTY: Readonly<ActionParameters> = frozen({})

const click = (button: string): ActionParameters => ({
  button,
  clickType: 'simple',
  clickPhase: 'complete',
  delayType: 'fixed',
  fixedDelay: 100,
  x: 0,
  y: 0,
  modifiers: [],
})

const movement = (): ActionParameters => ({ movementType: 'absolute', behavior: 'instant', x: 0, y: 0 })

const imageClick = (): ActionParameters => ({
  advanced_type: 'image',
  x: 0,
  y: 0,
  imageSelectionType: 'capture',
  recognitionMode: 'manual',
  matchMethod: 'exact',
  confidenceThreshold: 0.75,
})

const keyPress = (): ActionParameters => ({
  inputType: 'key',
  pressType: 'complete',
  capturedKey: 'KeyQ:a',
  delayType: 'fixed',
  fixedDelay: 100,
})

const textInput = (): ActionParameters => ({
  speedType: 'instant',
  speedLevel: 'normal',
  text: 'text',
  clearBefore: false,
  pressEnter: false,
  customDelay: 0,
})

const systemCommand = (): ActionParameters => ({ category: 'sleep', commandType: 'sleepAction' })
const systemSettings = (): ActionParameters => ({ category: 'sound', mode: 'adjust', adjustValue: 0, fixedValue: 50 })
const navigation = (): ActionParameters => ({ navigationType: 'switchWindow', direction: 'next', count: 1 })
const notification = (): ActionParameters => ({
  title: 'Test',
  messageText: 'test',
  durationType: 'medium',
  selectedSound: 'default',
  soundPath: 'default',
})
const sound = (): ActionParameters => ({ selectedSound: 'default', soundPath: 'default' })
const screenCapture = (): ActionParameters => ({ captureType: 'area' })

const DEFAULTS: ReadonlyMap<string, Readonly<ActionParameters>> = new Map(
  Object.entries({
    'left-click': click('left'),
    'right-click': click('right'),
    'middle-click': click('middle'),
    'move-mouse': movement(),
    'drag-drop': movement(),
    scroll: click('left'),
    'conditional-click': imageClick(),
    'background-click': imageClick(),
    'image-click': imageClick(),
    'text-click': {
      advancedType: 'text',
      advanced_type: 'text',
      captureType: 'fullScreen',
      searchText: '',
      x: 0,
      y: 0,
    },
    'key-press': keyPress(),
    'key-category': keyPress(),
    'text-input': textInput(),
    'text-category': textInput(),
    'launch-app': { selectionMode: 'existing', runAsAdmin: false },
    'run-macro': {},
    'screen-capture': screenCapture(),
    'screenshot-category': screenCapture(),
    'system-commands': systemCommand(),
    'commands-category': systemCommand(),
    'system-settings': systemSettings(),
    'settings-category': systemSettings(),
    'window-actions-category': { category: 'size', actionType: 'maximize' },
    'system-navigation': navigation(),
    'system-navigation-category': navigation(),
    notification_category: notification(),
    'notification-category': notification(),
    play_sound_category: sound(),
    'play-sound-category': sound(),
  }).map(([type, parameters]) => [type, frozen(parameters)]),
)

/** The editor types that have default parameters. */
export const TYPES_WITH_DEFAULTS: readonly string[] = Object.freeze([...DEFAULTS.keys()])

/**
 * The parameters a new action of `type` starts with: the type's defaults when
 * `defaultsEnabled` (the setting `defaultValues.enabled`) is on and the type
 * has some, else an empty object. Shared and frozen.
 */
export function getDefaultParameters(type: string, defaultsEnabled: boolean): Readonly<ActionParameters> {
  if (!defaultsEnabled) return EMPTY
  return DEFAULTS.get(type) ?? EMPTY
}

/** The same, as a fresh copy the caller may change. */
export function newDefaultParameters(type: string, defaultsEnabled: boolean): ActionParameters {
  return structuredClone(getDefaultParameters(type, defaultsEnabled)) as ActionParameters
}
