// The structure of the help pages; every text lives in the catalogues under
// helpTutorials.content.<contentKey>.
export type Tone = 'primary' | 'success' | 'warning' | 'neutral'

export interface HelpCategory {
  id: string
  labelKey: string
  icon: string
  order: number
  section?: 'examples' | 'videos'
}

export interface TextBlock {
  kind: 'text'
}
export interface DiagramBlock {
  kind: 'diagram'
  steps: { tone?: Tone }[]
  branches?: { tone: Tone; steps: number }[]
}
export type HelpBlock = TextBlock | DiagramBlock

export interface HelpArticle {
  id: string
  contentKey: string
  categoryId: string
  order: number
  blocks: HelpBlock[]
}

export const HELP_CATEGORIES: HelpCategory[] = [
  { id: 'getting-started', labelKey: 'helpTutorials.categories.gettingStarted', icon: 'home.svg', order: 0 },
  { id: 'automations', labelKey: 'helpTutorials.categories.automations', icon: 'script.svg', order: 1 },
  { id: 'node-editor', labelKey: 'helpTutorials.categories.nodeEditor', icon: 'visual.svg', order: 2 },
  { id: 'conditions-variables', labelKey: 'helpTutorials.categories.conditionsVariables', icon: 'param.svg', order: 3 },
  { id: 'scheduler', labelKey: 'helpTutorials.categories.scheduler', icon: 'schedule.svg', order: 4 },
  { id: 'examples', labelKey: 'helpTutorials.categories.examples', icon: 'example', order: 99, section: 'examples' },
  { id: 'videos', labelKey: 'helpTutorials.categories.videos', icon: 'video', order: 100, section: 'videos' },
]

const text: TextBlock = { kind: 'text' }
/** A diagram of `count` steps, with the tones of some of them (1-based positions). */
function diagram(count: number, tones: Record<number, Tone> = {}, branches?: DiagramBlock['branches']): DiagramBlock {
  return {
    kind: 'diagram',
    steps: Array.from({ length: count }, (_, i) => (tones[i + 1] ? { tone: tones[i + 1] } : {})),
    ...(branches ? { branches } : {}),
  }
}
const forkBranches: DiagramBlock['branches'] = [
  { tone: 'success', steps: 2 },
  { tone: 'warning', steps: 2 },
]

export const HELP_ARTICLES: HelpArticle[] = [
  {
    id: 'first-steps',
    contentKey: 'firstSteps',
    categoryId: 'getting-started',
    order: 0,
    blocks: [text, diagram(4, { 2: 'primary', 4: 'success' }), text],
  },
  {
    id: 'interface-overview',
    contentKey: 'interfaceOverview',
    categoryId: 'getting-started',
    order: 1,
    blocks: [text, diagram(3, { 2: 'warning', 3: 'success' }), text],
  },
  {
    id: 'create-first-macro',
    contentKey: 'createFirstMacro',
    categoryId: 'automations',
    order: 0,
    blocks: [text, text, diagram(4, { 2: 'primary', 4: 'success' })],
  },
  {
    id: 'macro-execution',
    contentKey: 'macroExecution',
    categoryId: 'automations',
    order: 1,
    blocks: [text, text, diagram(4, { 2: 'primary', 4: 'success' })],
  },
  {
    id: 'node-editor-basics',
    contentKey: 'nodeEditorBasics',
    categoryId: 'node-editor',
    order: 0,
    blocks: [text, diagram(2, { 1: 'primary' }, forkBranches), text],
  },
  {
    id: 'conditions-basics',
    contentKey: 'conditionsBasics',
    categoryId: 'conditions-variables',
    order: 0,
    blocks: [text, text, diagram(2, { 2: 'primary' }, forkBranches)],
  },
  {
    id: 'global-variables',
    contentKey: 'globalVariables',
    categoryId: 'conditions-variables',
    order: 1,
    blocks: [text, text, diagram(3, { 1: 'primary' })],
  },
  {
    id: 'scheduler-basics',
    contentKey: 'schedulerBasics',
    categoryId: 'scheduler',
    order: 0,
    blocks: [text, diagram(4, { 2: 'primary', 4: 'success' }), text],
  },
  {
    id: 'scheduler-repetition',
    contentKey: 'schedulerRepetition',
    categoryId: 'scheduler',
    order: 1,
    blocks: [text, diagram(4, { 2: 'primary', 4: 'success' })],
  },
]

// ---- an article with its texts ----------------------------------------------

export interface ResolvedStep {
  label: string
  detail?: string
  tone: Tone
}
export interface ResolvedBranch {
  label: string
  tone: Tone
  steps: string[]
}
export type ResolvedBlock =
  | { kind: 'text'; text: string }
  | { kind: 'diagram'; title?: string; steps: ResolvedStep[]; branches: ResolvedBranch[] }

export interface ResolvedArticle {
  id: string
  title: string
  summary: string
  blocks: ResolvedBlock[]
}

export type Translate = (key: string) => string
export type KeyExists = (key: string) => boolean

export function resolveArticle(article: HelpArticle, t: Translate, te: KeyExists): ResolvedArticle {
  const p = `helpTutorials.content.${article.contentKey}`
  const optional = (key: string) => (te(key) ? t(key) : undefined)
  return {
    id: article.id,
    title: t(`${p}.title`),
    summary: t(`${p}.summary`),
    blocks: article.blocks.map((block, i): ResolvedBlock => {
      const b = `${p}.blocks[${i}]`
      if (block.kind === 'text') return { kind: 'text', text: t(`${b}.text`) }
      return {
        kind: 'diagram',
        title: optional(`${b}.title`),
        steps: block.steps.map((step, k) => ({
          label: t(`${b}.steps[${k}].label`),
          detail: optional(`${b}.steps[${k}].detail`),
          tone: step.tone ?? 'neutral',
        })),
        branches: (block.branches ?? []).map((branch, k) => ({
          label: t(`${b}.branches[${k}].label`),
          tone: branch.tone,
          steps: Array.from({ length: branch.steps }, (_, z) => t(`${b}.branches[${k}].steps[${z}].label`)),
        })),
      }
    }),
  }
}

/** Every text of the article, lower-cased, as the search sees it. */
export function searchableText(article: ResolvedArticle): string {
  const parts = [article.title, article.summary]
  for (const block of article.blocks) {
    if (block.kind === 'text') {
      parts.push(block.text)
      continue
    }
    if (block.title) parts.push(block.title)
    for (const step of block.steps) {
      parts.push(step.label)
      if (step.detail) parts.push(step.detail)
    }
    for (const branch of block.branches) parts.push(branch.label, ...branch.steps)
  }
  return parts.join(' ').toLowerCase()
}

/** The selected category's articles in order, narrowed by a search that is not blank. */
export function filterArticles(
  articles: readonly ResolvedArticle[],
  definitions: readonly HelpArticle[],
  categoryId: string,
  query: string,
): ResolvedArticle[] {
  const byId = new Map(articles.map((article) => [article.id, article]))
  const needle = query.trim().toLowerCase()
  return definitions
    .filter((definition) => definition.categoryId === categoryId)
    .sort((a, b) => a.order - b.order)
    .map((definition) => byId.get(definition.id))
    .filter((article): article is ResolvedArticle => article !== undefined)
    .filter((article) => needle === '' || searchableText(article).includes(needle))
}

/** "01", "02", … */
export const articleNumber = (index: number) => String(index + 1).padStart(2, '0')
