import { describe, expect, it } from 'vitest'
import { setLocale } from '@/i18n'
import { categorizeMessage, findUserError, matchMessageRule, normalizeError, toUserError } from './errors'

setLocale('fr')

describe('categorizeMessage', () => {
  it.each([
    ['Element NOT FOUND on screen', 'element_not_found'],
    ['aucune correspondance: no match', 'element_not_found'],
    ['Fenêtre introuvable', 'element_not_found'],
    ['Operation timed out', 'timeout'],
    ['Permission refused', 'permission_denied'],
    ['Access denied', 'permission_denied'],
    ['Action not configured', 'invalid_parameters'],
    ['Invalid key', 'invalid_parameters'],
    ['Failed to initialize capture', 'system_error'],
    ['Timeout: image not found', 'element_not_found'], // first row wins
    ['Le fichier est verrouillé', 'unknown'],
    ['', 'unknown'],
  ])('%j → %s', (text, category) => {
    expect(categorizeMessage(text)).toBe(category)
  })
})

describe('normalizeError', () => {
  it.each([
    ['a text', 'Operation timed out', { category: 'timeout', message: 'Operation timed out', structured: false }],
    [
      'an exception',
      new Error('Invalid JSON'),
      { category: 'invalid_parameters', message: 'Invalid JSON', structured: false },
    ],
    [
      'a command error',
      { category: 'panic', message: 'index out of range' },
      { category: 'panic', message: 'index out of range', structured: true },
    ],
    [
      'a command error whose category is not one of ours',
      { category: 'weird', message: 'Invalid thing' },
      { category: 'invalid_parameters', message: 'Invalid thing', structured: false },
    ],
    [
      'a System Permission error',
      { System: { Permission: { details: 'HotKey already exists' } } },
      { category: 'permission_denied', message: 'HotKey already exists', structured: true },
    ],
    [
      'an Input error without a usable text',
      { Input: { KeyboardInput: { details: '', code: 3 } } },
      { category: 'invalid_parameters', message: '{"details":"","code":3}', structured: true },
    ],
    [
      'a Config error with a reason',
      { Config: { Invalid: { reason: 'bad' } } },
      { category: 'invalid_parameters', message: 'bad', structured: true },
    ],
    [
      'a System error classified by wording, os field',
      { System: { Io: { os: 'Operation timed out' } } },
      { category: 'timeout', message: 'Operation timed out', structured: true },
    ],
    [
      'a family whose first variant payload is a text',
      { System: { Other: 'x' } },
      { category: 'unknown', message: '{"System":{"Other":"x"}}', structured: false },
    ],
    ['an empty family', { Input: {} }, { category: 'unknown', message: '{"Input":{}}', structured: false }],
    [
      'an object with a message only',
      { message: 'Window does not exist' },
      { category: 'unknown', message: 'Window does not exist', structured: false },
    ],
    ['any other object', { code: 7 }, { category: 'unknown', message: '{"code":7}', structured: false }],
    ['a number', 42, { category: 'unknown', message: '42', structured: false }],
    ['nothing', undefined, { category: 'unknown', message: '', structured: false }],
    ['null', null, { category: 'unknown', message: '', structured: false }],
  ])('%s', (_name, error, expected) => {
    expect(normalizeError(error)).toEqual(expected)
  })
})

describe('message rules', () => {
  it.each([
    ['Input blocked by UIPI', 'inputBlocked'],
    ['No target macro was selected', 'noTargetMacro'],
    ['Macro call depth exceeded (10)', 'macroLoop'],
    ['Unable to load referenced macro abc', 'macroUnavailable'],
    ['Aucune image de référence', 'missingImage'],
    ['Unsupported action type: foo', 'unsupportedAction'],
    ["missing 'x'", 'missingParameter'],
    ['Edge e1 references missing target node n3', 'brokenLink'],
    ['Invalid macro graph: no start', 'invalidGraph'],
    ['HotKey is already in use', 'shortcutTaken'],
    ['Failed to parse shortcut Ctrl+', 'shortcutInvalid'],
    ['Timeout: image not found', 'imageNotFound'],
    ['Window "Calc" does not exist', 'windowNotFound'],
    ['Accès refusé', 'accessDenied'],
    ['os error 5', 'accessDenied'],
    ['Operation timed out', 'timeout'],
    ['os error 2', 'fileNotFound'],
    ['SQLite busy', 'database'],
    ['os error 50', undefined],
    ['Le fichier est verrouillé', undefined],
  ])('%j → %s', (message, rule) => {
    expect(matchMessageRule(message)).toBe(rule)
  })
})

describe('findUserError and toUserError', () => {
  it('prefers a message rule over the category (rule 12 before the timeout texts)', () => {
    expect(findUserError({ category: 'timeout', message: 'Timeout: image not found' })).toEqual({
      message: "L'image recherchée n'a pas été trouvée à l'écran.",
      hint: "Vérifiez qu'elle est bien visible, ou élargissez la zone de recherche.",
    })
  })

  it('gives the category texts to a structured error no rule matches', () => {
    expect(findUserError({ category: 'panic', message: 'index out of range' })).toEqual({
      message: 'Velto a rencontré un problème interne.',
      hint: 'Redémarrez Velto si quelque chose ne répond plus. Les détails sont dans le journal.',
    })
  })

  it('drops the empty hint of the cancelled category', () => {
    expect(findUserError({ category: 'cancelled', message: 'Stopped by the user' })).toEqual({
      message: "L'exécution a été arrêtée.",
    })
  })

  it.each([
    ['failed to open socket', 'Une erreur inattendue est survenue.'],
    ['Runtime error: boom', 'Une erreur inattendue est survenue.'],
    ['thread panicked at src/main.rs', 'Une erreur inattendue est survenue.'],
  ])('shows the generic texts for a technical-looking %j', (message, shown) => {
    expect(findUserError(message)?.message).toBe(shown)
  })

  it('shows a plain friendly text unchanged, with no hint', () => {
    expect(findUserError('Le fichier est verrouillé')).toBeUndefined()
    expect(toUserError('Le fichier est verrouillé')).toEqual({ message: 'Le fichier est verrouillé' })
  })

  it('falls back to the unknown texts when there is nothing to say', () => {
    expect(toUserError(undefined)).toEqual({
      message: 'Une erreur inattendue est survenue.',
      hint: 'Réessayez. Si le problème continue, redémarrez Velto.',
    })
    expect(toUserError({ category: 'timeout', message: '' }).message).toBe('Une erreur inattendue est survenue.')
  })

  it('follows the current language', () => {
    setLocale('en')
    expect(toUserError({ category: 'timeout', message: 'x' })).toEqual({
      message: 'The operation took too long.',
      hint: 'Try again in a moment.',
    })
    setLocale('fr')
  })
})
