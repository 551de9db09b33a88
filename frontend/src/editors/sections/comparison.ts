/** The operators of a variable comparison, in the order the list shows them. */
export const COMPARISON_OPERATORS = [
  'equals',
  'notEquals',
  'greaterThan',
  'lessThan',
  'contains',
  'notContains',
] as const
export type ComparisonOperator = (typeof COMPARISON_OPERATORS)[number]
