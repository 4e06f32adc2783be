-- kind: rows
-- params: none
-- Head organisation first: the first row is selected when the main window opens.
-- iii: 0 head organisation, 1 branch, 2 the branch of a branch's database.
SELECT ID, PARENT_ID, NAME, OKOGU, P1,
       CASE WHEN ID = PARENT_ID THEN 0 WHEN PARENT_ID = 0 THEN 2 ELSE 1 END AS iii,
       TER
FROM T_INSTITUTION
ORDER BY CASE WHEN ID = PARENT_ID OR PARENT_ID = 0 THEN 0 ELSE 1 END, ID
