import { beforeEach, describe, expect, it } from 'vitest'
import { i18n } from '@/i18n'
import {
  formatParameters,
  getActionDescription,
  getActionIcon,
  getCategoryLabel,
  getCategoryTypeClass,
  getFormattedParameters,
  isActionInvalid,
} from '.'

beforeEach(() => {
  i18n.global.locale.value = 'fr'
})

const act = (type: string, parameters: Record<string, unknown> = {}, extra: Record<string, unknown> = {}) => ({
  id: 'a1',
  type,
  parameters,
  ...extra,
})
const chips = (parameters: Record<string, unknown>) =>
  Object.fromEntries(getFormattedParameters(parameters).map((c) => [c.key, c.value]))

describe('category labels', () => {
  const keyOnly = (key: string) => key
  it.each([
    ['left-click', 'radialMenu.mouseActions.click'],
    ['wheel-up', 'radialMenu.mouseActions.special'],
    ['ctrl-v', 'radialMenu.simpleKeyboard.combination'],
    ['bringToFront', 'radialMenu.systemWindows.window'],
    ['compare_pixel_color', 'radialMenu.systemConditions.comparePixelColor'],
    ['compare_system', 'radialMenu.systemConditions.compareBattery'],
    ['script-js', 'common.categories.scripts'],
    ['middle-click', 'common.categories.other'],
    ['no-such-type', 'common.categories.other'],
  ])('%s is filed under %s', (type, key) => {
    expect(getCategoryLabel(type, keyOnly)).toBe(key)
  })

  it.each([
    ['radialMenu.mouseActions.special', 'badge-blue'],
    ['radialMenu.conditions.pause', 'badge-yellow'],
    ['radialMenu.filesClipboard.playSound', 'badge-red'],
    ['Fichiers', 'badge-slate'],
    ['Files', 'badge-slate'],
    ['Scripts', 'badge-red'],
    ['anything', 'badge-grey'],
  ])('the badge of %s is %s', (label, cls) => {
    expect(getCategoryTypeClass(label)).toBe(cls)
  })
})

describe('getActionIcon', () => {
  it.each([
    ['if', 'primary'],
    ['stop', 'red'],
    ['compare_clipboard', 'teal'],
    ['compare_system', 'light-green'],
    ['compare_window_app', 'orange'],
    ['run-macro', 'violet'],
    ['left-click', 'dark-blue'],
    ['text-category', 'cyan'],
    ['launch-app', 'green'],
    ['window-actions-category', 'orange'],
    ['ocr-category', 'emerald'],
    ['play-sound-category', 'pink'],
  ])('%s has an icon on %s', (type, colour) => {
    const icon = getActionIcon(type)
    expect(icon?.color).toBe(colour)
    expect(icon?.icon).toBeTruthy()
  })

  it.each(['scroll', 'middle-click', 'open-file', 'custom'])('%s has no icon, so the badge shows', (type) => {
    expect(getActionIcon(type)).toBeNull()
  })
})

describe('getActionDescription', () => {
  it.each([
    [act('left-click', { button: 'right', clickType: 'simple', clickPhase: 'down' }), 'Appui clic droit'],
    [act('left-click', { button: 'left', clickType: 'double', clickPhase: 'complete' }), 'Double clic gauche'],
    [act('right-click', { button: 'left', clickType: 'simple', clickPhase: 'up' }), 'Relâchement clic gauche'],
    [act('middle-click', { button: 'middle', clickType: 'simple', clickPhase: 'complete' }), 'Clic milieu'],
    [act('left-click', { button: 'left' }), 'Non défini'],
    [act('move-mouse', { movementType: 'relative' }), 'Déplacement relatif'],
    [act('scroll', { button: 'previous' }), 'Précédent'],
    [act('conditional-click', { advancedType: 'text' }), 'Reconnaissance de texte'],
    [act('conditional-click', { advanced_type: 'text' }), 'Reconnaissance de texte'],
    [act('image-click', { advanced_type: 'image', advancedType: 'text' }), "Reconnaissance d'image"],
    [act('key-category', { inputType: 'combination' }), 'Combinaison'],
    [act('key-category', { inputType: 'key' }, { description: 'Ctrl + S' }), 'Ctrl + S'],
    [act('text-category', {}), 'Non défini'],
    [act('text-category', { speedType: 'instant', text: '  ' }), 'Saisie de texte'],
    // One title whatever is typed: it does not flip as a space is typed.
    [act('text-category', { text: ' hello ' }), 'Saisie de texte'],
    [act('text-category', { text: 'hello world' }), 'Saisie de texte'],
    [act('commands-category', { commandType: 'lock' }, { description: 'commands-category' }), 'Verrouiller'],
    [act('commands-category', { commandType: 'lock' }, { description: 'Pause café' }), 'Pause café'],
    [act('window-actions-category', { actionType: 'bringToFront' }), 'Premier plan'],
    [act('run-macro', { macroId: 'x' }), 'Macro'],
    [act('compare_variable', { variableId: 'n', operator: 'greaterThan', value: '3' }), 'n > 3'],
    [act('compare_variable', { variableId: 'n', value: '3' }), 'n = 3'],
    [act('compare_system', {}), '= 50'],
    [act('compare_system', { mode: 'battery', batteryMode: 'percentage', operator: 'lessThan', value: 20 }), '< 20%'],
    [act('compare_system', { mode: 'datetime', datetimeMode: 'weekday', days: [0, 1, 2] }), '3j'],
    [act('compare_system', { mode: 'internet' }), ''],
    [
      act('compare_screen_detection', { checkX: true, operatorX: 'greaterThan', valueX: 10, checkY: true, valueY: 5 }),
      'X > 10, Y = 5',
    ],
    [act('compare-screen-detection', { mode: 'pixel', x: 4, y: 5, r: 1, g: 2, b: 3 }), '(4, 5) RGB (1, 2, 3)'],
    [act('compare_screen_detection', { mode: 'image', capturedImage: { area: { width: 40, height: 30 } } }), '40×30px'],
    [act('custom-thing', {}, { description: 'Mine' }), 'Mine'],
    [act('custom-thing', {}), 'custom-thing'],
  ])('%o reads %s', (action, text) => {
    expect(getActionDescription(action)).toBe(text)
  })

  it('follows the page language', () => {
    i18n.global.locale.value = 'en'
    expect(
      getActionDescription(act('left-click', { button: 'left', clickType: 'double', clickPhase: 'complete' })),
    ).toBe('Double left click')
  })
})

describe('parameter chips', () => {
  const click = {
    button: 'left',
    clickType: 'simple',
    clickPhase: 'complete',
    delayType: 'fixed',
    x: 10,
    y: 20,
    modifiers: [],
  }

  it('leaves out the default click delay and shows any other one', () => {
    expect(chips({ ...click, fixedDelay: 100 })).not.toHaveProperty('Délai')
    expect(chips({ ...click, fixedDelay: 250 })['Délai']).toBe('250ms')
    expect(chips({ ...click, delayType: 'random' })['Délai']).toBe('10-100ms')
  })

  it('joins the random offset to the coordinates', () => {
    const c = chips({ ...click, randomOffsetEnabled: true, randomOffsetXMin: 2, randomOffsetXMax: 8 })
    expect(c.X).toBe('10px + 2-8px')
    expect(c.Y).toBe('20px + 0-0px')
    expect(c).not.toHaveProperty('RandomOffsetEnabled')
  })

  it('cuts a long text to ten characters and hides the repeat settings and macro ids', () => {
    const c = chips({ text: 'abcdefghijklmnopqrstuvwxyz0123', speedType: 'instant', repeatDelayMs: 20, macroId: 'm' })
    expect(c.Texte).toBe('abcdefghij...')
    expect(Object.values(c).join()).not.toContain('m,')
    expect(Object.keys(c)).not.toContain('RepeatDelayMs')
    expect(Object.keys(c)).not.toContain('MacroId')
  })

  it.each([
    [0.85, '85%'],
    [85, '85%'],
    [1, '100%'],
  ])('shows a confidence of %s as %s', (confidence, shown) => {
    expect(chips({ advancedType: 'image', confidence })['Confiance']).toBe(shown)
  })

  it.each([
    [['Control', 'Shift', 'KeyA:a'], 'Ctrl + Maj + A'],
    [['Meta', 'Digit1:1'], 'Windows + 1'],
    [['Space:Space', 'ArrowUp'], 'Espace + Flèche haut'],
  ])('names the keys of %j as %s', (combination, shown) => {
    expect(Object.values(chips({ capturedCombination: combination, inputType: 'combination' }))).toContain(shown)
  })

  it('shows the volume adjustment with its sign and mute without a level', () => {
    expect(chips({ category: 'sound', mode: 'adjust', adjustValue: 10 }).Volume).toBe('+10%')
    expect(chips({ category: 'sound', mode: 'mute', adjustValue: 10 })).not.toHaveProperty('Volume')
  })

  it('numbers the non-blank notification lines and defaults the duration', () => {
    const c = chips({ title: 'A very long title here', messages: ['one', ' ', 'two'] })
    expect(c).toMatchObject({ 'Ligne 1': 'one', 'Ligne 2': 'two', Titre: 'A very long tit...' })
    expect(Object.values(c)).toContain('Moyenne')
  })

  it.each([
    [
      'fr',
      { inputType: 'key', pressType: 'complete', capturedKey: 'KeyQ:a' },
      { Saisie: 'Touche', Appui: 'Complet', Touche: 'Q' },
    ],
    [
      'fr',
      { inputType: 'combination', pressType: 'down', capturedCombination: ['Control', 'KeyC:c'] },
      { Saisie: 'Combinaison', Appui: 'Appui' },
    ],
    [
      'en',
      { inputType: 'key', pressType: 'up', capturedKey: 'Enter:Enter' },
      { Input: 'Key', Press: 'Release', Key: 'Enter' },
    ],
    [
      'en',
      { inputType: 'combination', pressType: 'complete', capturedCombination: ['Alt', 'Tab'] },
      { Input: 'Combination', Press: 'Complete' },
    ],
    [
      'fr',
      { movementType: 'relative', behavior: 'smooth', x: 1, y: 2 },
      { Mouvement: 'Relatif', Comportement: 'Fluide' },
    ],
    ['en', { movementType: 'absolute', behavior: 'human', x: 1, y: 2 }, { Movement: 'Absolute', Behaviour: 'Human' }],
  ])('in %s a collapsed row of %j reads its choices in words', (locale, parameters, shown) => {
    i18n.global.locale.value = locale as 'fr'
    expect(chips(parameters)).toMatchObject(shown)
  })

  it.each([
    ['en', { category: 'sleep', commandType: 'sleepAction' }, { Command: 'Sleep' }],
    ['fr', { category: 'power', commandType: 'lock' }, { Commande: 'Verrouiller' }],
    [
      'en',
      {
        advanced_type: 'image',
        imageSelectionType: 'capture',
        recognitionMode: 'manual',
        matchMethod: 'exact',
        confidenceThreshold: 0.75,
      },
      { Confidence: '75%' },
    ],
    ['en', { confidenceThreshold: 0.6, someInternalFlag: 'x', templateId: 3 }, { Confidence: '60%' }],
  ])('in %s shows %j without an internal name', (locale, parameters, shown) => {
    i18n.global.locale.value = locale as 'fr'
    const c = chips(parameters)
    expect(c).toEqual(expect.objectContaining(shown))
    const words = [...Object.keys(c), ...Object.values(c)].join(' ')
    for (const internal of [
      'Category',
      'Catégorie',
      'sleepAction',
      'ConfidenceThreshold',
      'SomeInternalFlag',
      'TemplateId',
      'AdvancedType',
      'Advanced_type',
    ])
      expect(words).not.toContain(internal)
  })

  it('says so when there is nothing to show', () => {
    expect(formatParameters({ repeatInfinite: true })).toBe('Aucun paramètre')
    expect(formatParameters({ count: 3, navigationType: 'switchWindow' })).toBe('Nombre: 3')
  })
})

describe('isActionInvalid', () => {
  it.each([
    [act('text-category', { text: '  ' }), true],
    [act('text-category', { text: 'x' }), false],
    [act('key', { key: 'a' }), false],
    [act('press-key', { capturedKey: ' ' }), true],
    [act('shortcut', { inputType: 'combination', keys: [] }), true],
    [act('shortcut', { inputType: 'combination', key_identifiers: ['KeyA:a'] }), false],
    [act('left-click', { x: 1, y: '2' }), true],
    [act('move-mouse', { x: 0, y: 0 }), false],
    [act('conditional-click', { advancedType: 'image', capturedImage: { dataUrl: '' } }), true],
    [
      act('conditional-click', { advancedType: 'image', selectedImage: { dataUrl: 'data:image/png;base64,AA' } }),
      false,
    ],
    [act('conditional-click', { advancedType: 'text', searchText: '' }), true],
    [act('scroll', {}), true],
    [act('settings-category', { category: 'sound' }), true],
    [act('system-navigation-category', { navigation_type: 'showDesktop' }), false],
    [act('launch-app', {}), true],
    [act('run-macro', {}), true],
    [act('run-macro', { macro_id: 'm' }), false],
    [act('notification-category', {}), false],
    [act('delay', {}), false],
  ])('%o invalid: %s', (action, invalid) => {
    expect(isActionInvalid(action)).toBe(invalid)
  })
})
